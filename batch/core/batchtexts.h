#pragma once
// Texts that the batch program writes itself, in Hungarian whatever the language, and the names
// of its files.

namespace klv::batch {

inline constexpr const char* kAppTitle = "KV Kötegelő";
inline constexpr const char* kAppTitlePricing = "KV Kötegelő (árazás)";

inline constexpr const char* kStatusIdle = "Státusz: Várakozás";
inline constexpr const char* kStatusProcessing = "Státusz: Feldolgozás";
inline constexpr const char* kStatusPricingPrefix = "Státusz: Árazás (";

inline constexpr const char* kHintIdle = "KlV-Kötegelő";
inline constexpr const char* kHintPricingStart = "KlV-Kötegelő (árazás...)";
inline constexpr const char* kHintPricing = "KlV-Kötegelő (Árazás...)";
inline constexpr const char* kHintListing = "KlV-Kötegelő (Listázás...)";
inline constexpr const char* kHintProcessing = "KlV-Kötegelő (Feldolgozás...)";

inline constexpr const char* kExitWhileBusy = "A kilépéssel félbeszakítja az aktív kötegelést !";
inline constexpr const char* kBadTime = "Hibás időpont adat";
inline constexpr const char* kBadPort = "Hibás port: 1 és 65535 közötti szám adható meg";

// The line of a mail made up later than the day it was due ("%1": that day, "yyyy.mm.dd"): a
// job's run, a day's cost-alarm check.
inline constexpr const char* kMadeUpRun = "Pótolt futás: a lista %1 napján volt esedékes.";
inline constexpr const char* kMadeUpCheck = "Pótolt ellenőrzés: a jelentés %1 napján volt esedékes.";

// A start that finds another run of the installation living, in the log and on standard error,
// and its exit code: a scheduler that started it can tell it from a run that worked (0) or
// failed (1).
inline constexpr const char* kAnotherRunLives =
    "A program egy másik példánya már fut ebben a telepítésben; ez az indítás nem fut le.";
inline constexpr int kExitAnotherRun = 2;

// Files of the program folder.
inline constexpr const char* kKalvoraIni = "Kalvora.ini";
inline constexpr const char* kBatchLogFile = "KalvoBat.dbg";
// The autostart value under the Run key.
inline constexpr const char* kAutostartValue = "KalvoBat";
inline constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

}  // namespace klv::batch
