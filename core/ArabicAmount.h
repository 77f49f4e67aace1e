#pragma once
// The whole riyals of an amount in Arabic words, with the currency word in the form the number
// requires, as receipts and vouchers print it.
#include <string>

#include "platform/data/Currency.h"

// Words of one group of three digits ("htu"); Group 0 units, 1 thousands, 2 millions,
// 3 billions. LastTwo receives t*10 + u.
void ArabicGroupWords(const std::string& Digits, int Group, int& LastTwo, std::string& Words);

// The amount's whole riyals in words; the fraction is dropped after the amount is rounded to two
// decimals, as it is printed. Amounts below 0 or of one thousand billion and more do not fit the
// twelve-digit layout and give the empty text.
void AmountToArabicWords(std::string& Text, data::Currency Amount);
std::string AmountToArabicWords(data::Currency Amount);
