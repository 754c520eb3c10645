/*
 * Splits a dialled number into area and subscriber parts, then builds the directory request around
 * them, percent-encoding only those two parts.
 */
#include "plugins/lookup/core/lookuprequest.h"

#include <QByteArray>
#include <QUrl>

namespace klv::lookup {

namespace {

std::string encoded(const std::string& text)
{
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

}  // namespace

SplitNumber splitNumber(const std::string& number, const std::string& ownArea)
{
    // For "0611234567" this gives area "1" and subscriber "1234567". The size check guards
    // number[2], and for exactly "061" the substring from 3 is empty.
    if (number.starts_with("06") && number.size() >= 3 && number[2] == '1')
        return {"1", number.substr(3, 16)};
    if (number.starts_with("06"))
        return {number.substr(2, 2), number.size() > 4 ? number.substr(4, 16) : std::string()};
    return {ownArea, number};
}

LookupRequest makeRequest(const WebSettings& s, const SplitNumber& n)
{
    const std::string query = s.areaParam + encoded(n.area) + s.numberParam + encoded(n.subscriber) + s.rest;
    if (s.post())
        return {s.url, query, true};
    return {s.url + query, {}, false};
}

}  // namespace klv::lookup
