#pragma once
// The record of one breath test: when the lamp was registered and what it said. Fixed
// once, when the reading is registered; the result step and the save only read it.
#include "devices/LampReply.h"

#include <string>

// AlcoholState: -1 undefined, 0 good (no alcohol), 1 bad (alcohol found). Only values
// above 0 refuse admission.
constexpr float kAlcoholUndefined = -1.0f;
constexpr float kAlcoholGood = 0.0f;
constexpr float kAlcoholBad = 1.0f;

struct TestRecord {
    double testTime = 0;  // local date and time as an OLE date
    float alcoholState = kAlcoholUndefined;

    bool Refuses() const { return alcoholState > 0; }
};

// What a registered lamp says: red is alcohol found, green none.
inline float AlcoholStateOfLamp(LampCode lamp) {
    return lamp == LampRed ? kAlcoholBad : lamp == LampGreen ? kAlcoholGood : kAlcoholUndefined;
}

// The date texts of "patient.profile" that a test sets: EbrodexDate (the test's stamp,
// set with the photo), QuodexDate (the stamp again after a positive result) and
// TensadexDate (the terminal has no value of its own for it and never sets it).
struct ResultDates {
    std::wstring ebrodexDate;
    std::wstring quodexDate;
    std::wstring tensadexDate;
};
