#pragma once
// A band discount: part of the turnover of the calls priced under one service package given
// back once it passes a threshold, in steps.

namespace klv {

struct BandDiscountRule {
    double startRange = 0;     // StartRng: the turnover above which the discount starts
    double startDiscount = 0;  // StartDisc: the deduction once it is passed
    double nextRange = 0;      // NextRng: the step amount (0: no steps)
    double nextDiscount = 0;   // NextDisc: the deduction per whole step above StartRng
};

// The deduction D for a turnover T: 0 up to and including StartRng, else StartDisc plus
// NextDisc for every whole NextRng contained in T - StartRng.
double bandDiscount(const BandDiscountRule& rule, double turnover);

// The factor every call's net price is multiplied by: (T - D) / T, never below 0, so that a
// deduction larger than the turnover makes the calls free rather than negative; 1 for a
// turnover of 0 or less.
double bandDiscountFactor(const BandDiscountRule& rule, double turnover);

}  // namespace klv
