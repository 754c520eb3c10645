#pragma once
// A check reports its own failure and its caller goes on: one error message made of the
// table's prefix ("Mellek.dbf: ") and the error's text, and nothing thrown.

#include <functional>
#include <string>
#include <string_view>

namespace klv::dbstru {

// Runs work; on any error shows prefix + its text and returns false.
bool guarded(std::string_view prefix, const std::function<void()>& work) noexcept;

// The text of the exception being handled (call inside a catch block).
std::string currentErrorText();

}  // namespace klv::dbstru
