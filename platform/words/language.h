#pragma once
// The language of the process's windows: 0 Hungarian, 1 English, 2 Romanian.
// Programs set it from [MAIN] Language of Kalvora.ini at start.

namespace klv {

inline constexpr int kHungarian = 0;
inline constexpr int kEnglish = 1;
inline constexpr int kRomanian = 2;

int currentLanguage();
// Values outside 0..2 are clamped into it.
void setCurrentLanguage(int lang);
int clampLanguage(int lang);

}  // namespace klv
