#pragma once
// The library's boxes and Base64 come from their units: T60 (ShowErrorBox, SureBox, ...,
// HasArabicText, Base64) and T11's message window (ShowError, Sure, SelectYes).
#include "library/T11FormMsg.h"
#include "library/T60.h"
