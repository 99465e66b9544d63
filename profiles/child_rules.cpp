// GCC 12 with optimisation reports maybe-uninitialized inside libstdc++'s <regex> compiler: a
// false positive.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "profiles/child_rules.h"

#include <cstdlib>
#include <ctime>
#include <regex>

#include "shell/text_convert.h"

namespace {

// The leading digits as a number; 0 without any.
int leadingNumber(const std::string& text)
{
    // atoi reads leading digits only: "12a" gives 12, while "a" and "" give 0, which then fail the
    // range checks in checkBirthDate.
    return std::atoi(text.c_str());
}

int daysIn(int month, int year)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        // Any year divisible by 4 gets a 29-day February here.
        return year % 4 == 0 ? 29 : 28;
    default:
        return 31;
    }
}

}  // namespace

bool isAcceptedChildName(const std::string& name, ChildForm form)
{
    // The patterns are built once, on the first call; the Chinese pattern and the refused one run
    // on the wide text, the Latin ones on the UTF-8 bytes.
    static const std::wregex chinese(L"^[\u4e00-\u9fa5]{2,4}$");
    // "·" is U+00B7, written in UTF-8 as the names are.
    static const std::regex latinDot("^(([a-zA-Z]{1,8}(\\.|\xC2\xB7){1}[a-zA-Z]{1,8})|([a-zA-Z]){3,16})$");
    static const std::regex latinAny("^(([a-zA-Z]{1,8}(.|\xC2\xB7){1}[a-zA-Z]{1,8})|([a-zA-Z]){3,16})$");
    static const std::regex editDot("^(([a-zA-Z]{1,8}(\\.){1}[a-zA-Z]{1,8})|([a-zA-Z]){3,16})$");
    static const std::regex editAny("^(([a-zA-Z]{1,8}(.){1}[a-zA-Z]{1,8})|([a-zA-Z]){3,16})$");
    static const std::wregex refused(
        L".*[!@#$%^&*()_+~`\\-=\\[\\]{}|\\/:\"; '<>?,/！？，。：“”‘’￥…（）—【】《》 ]+.*");
    if (name.empty())
        return false;
    const std::wstring wide = utf8ToWide(name);
    const bool latin = form == ChildForm::Add
        ? std::regex_match(name, latinDot) || std::regex_match(name, latinAny)
        : std::regex_match(name, editDot) || std::regex_match(name, editAny);
    const bool accepted = std::regex_match(wide, chinese) || latin;
    // The refused pattern overrides any acceptance: a name that otherwise matches is still refused
    // if it holds a space or one of the listed signs anywhere.
    return accepted && !std::regex_match(wide, refused);
}

BirthDateFault checkBirthDate(const std::string& yearText, const std::string& monthText,
                              const std::string& dayText, int todayYear, int todayMonth, int todayDay,
                              ChildForm form)
{
    const int year = leadingNumber(yearText);
    const int month = leadingNumber(monthText);
    const int day = leadingNumber(dayText);
    // Both bounds are inclusive, so a year of 1900 or the current year passes; text with no
    // leading digits gives 0 and fails here.
    if (year < 1900 || year > todayYear)
        return BirthDateFault::Year;
    // The too-late checks come before the range checks: with today's month 3, a current-year month
    // of 13 gives Year when adding and Month when editing, never the plain Month range fault.
    if (year == todayYear) {
        const bool adding = form == ChildForm::Add;
        if (month > todayMonth)
            return adding ? BirthDateFault::Year : BirthDateFault::Month;
        if (month == todayMonth && day > todayDay)
            return adding ? BirthDateFault::Month : BirthDateFault::Day;
    }
    if (month < 1 || month > 12)
        return BirthDateFault::Month;
    // With month 4, day 31 gives Day; with month 2, day 29 passes only when the year is divisible
    // by 4.
    if (day < 1 || day > daysIn(month, year))
        return BirthDateFault::Day;
    return BirthDateFault::None;
}

void localToday(int& year, int& month, int& day)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // tm_year counts years from 1900 and tm_mon months from 0, hence the two corrections below.
    localtime_r(&now, &local);
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
    day = local.tm_mday;
}

std::string padDatePart(const std::string& part)
{
    // Only a one-character text is padded: "5" becomes "05", while "" and "12" come back
    // unchanged.
    return part.size() == 1 ? "0" + part : part;
}
