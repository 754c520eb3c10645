/*
 * Reads and sets the autostart value under the machine's Run key, touching the registry only when
 * the wanted state differs from what is there.
 */
#include "batch/core/autostartvalue.h"

#include "batch/core/batchtexts.h"
#include "platform/registry/registry.h"

namespace klv::batch {

namespace reg = klv::registry;

bool autostartEnabled()
{
    return reg::keyExists(reg::Root::LocalMachine, kRunKey)
        && reg::valueExists(reg::Root::LocalMachine, kRunKey, kAutostartValue);
}

void setAutostart(bool on, const std::string& programPath)
{
    // With no Run key there is nothing to write into, so the call returns without an error.
    if (!reg::keyExists(reg::Root::LocalMachine, kRunKey))
        return;
    const bool present = reg::valueExists(reg::Root::LocalMachine, kRunKey, kAutostartValue);
    if (on && !present)
        reg::writeString(reg::Root::LocalMachine, kRunKey, kAutostartValue, programPath);
    else if (!on && present)
        reg::deleteValue(reg::Root::LocalMachine, kRunKey, kAutostartValue);
}

}  // namespace klv::batch
