// The checks of the child forms: the child's name and birth date.
#pragma once

#include <string>

// Two to four Chinese characters, or 3 to 16 Latin letters, or two runs of 1 to 8 letters
// joined by one separator; never a punctuation sign or a space.
bool isAcceptedChildName(const std::string& name);

// Which date field a birth date fails on, checked against today (year, month 1-12, day).
enum class BirthDateFault { None, Year, Month, Day };
BirthDateFault checkBirthDate(const std::string& year, const std::string& month, const std::string& day,
                              int todayYear, int todayMonth, int todayDay);
// Today's local date.
void localToday(int& year, int& month, int& day);
// "5" becomes "05"; other texts stay.
std::string padDatePart(const std::string& part);
