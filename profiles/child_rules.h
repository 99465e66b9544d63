// The checks of the child forms: the child's name and birth date.
#pragma once

#include <string>

// The add and edit forms differ in a few rules.
enum class ChildForm { Add, Edit };

// Two to four Chinese characters, or 3 to 16 Latin letters, or two runs of 1 to 8 letters
// joined by one separator ("." or "·" or any single character when adding; "." or any single
// byte when editing); never a punctuation sign or a space.
bool isAcceptedChildName(const std::string& name, ChildForm form = ChildForm::Add);

// Which date field a birth date fails on, checked against today (year, month 1-12, day). A
// birth date after today marks the year (month too late) or the month (day too late) when
// adding, the month or the day when editing.
enum class BirthDateFault { None, Year, Month, Day };
BirthDateFault checkBirthDate(const std::string& year, const std::string& month, const std::string& day,
                              int todayYear, int todayMonth, int todayDay, ChildForm form = ChildForm::Add);
// Today's local date.
void localToday(int& year, int& month, int& day);
// "5" becomes "05"; other texts stay.
std::string padDatePart(const std::string& part);
