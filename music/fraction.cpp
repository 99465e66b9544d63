#include "music/fraction.h"

#include <cstdint>

namespace {

// Staff files carry arbitrary 32-bit numbers; the original arithmetic wrapped on overflow.
// Doing it in unsigned 32 bits keeps those results and stays well defined.
int wrap(std::uint32_t value)
{
    return static_cast<int>(value);
}
int add(int a, int b)
{
    return wrap(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
int subtract(int a, int b)
{
    return wrap(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
int multiply(int a, int b)
{
    return wrap(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Truncating division; the one quotient that does not fit (INT_MIN / -1) wraps to INT_MIN.
int divide(int a, int b)
{
    return b == -1 ? wrap(0u - static_cast<std::uint32_t>(a)) : a / b;
}
int modulo(int a, int b)
{
    return b == -1 ? 0 : a % b;
}

// Euclid on the signed values as they are: the divisor's sign decides the sign of the result.
int greatestCommonDivisor(int a, int b)
{
    while (b != 0) {
        const int next = modulo(a, b);
        a = b;
        b = next;
    }
    return a;
}

}  // namespace

Fraction::Fraction(int whole, int numerator, int denominator)
{
    if (denominator == 0)
        return;
    m_whole = add(whole, divide(numerator, denominator));
    m_numerator = modulo(numerator, denominator);
    m_denominator = denominator;
    const int divisor = greatestCommonDivisor(m_numerator, m_denominator);
    if (divisor != 0) {
        m_numerator = divide(m_numerator, divisor);
        m_denominator = divide(m_denominator, divisor);
    }
}

bool Fraction::operator==(const Fraction& other) const
{
    return m_whole == other.m_whole && m_numerator == other.m_numerator &&
        m_denominator == other.m_denominator;
}

bool Fraction::less(const Fraction& a, const Fraction& b) const
{
    if (a.m_whole != b.m_whole)
        return a.m_whole < b.m_whole;
    return std::int64_t{a.m_numerator} * b.m_denominator < std::int64_t{a.m_denominator} * b.m_numerator;
}

Fraction Fraction::sum(const Fraction& start, const Fraction& duration)
{
    return Fraction(add(start.m_whole, duration.m_whole),
                    add(multiply(start.m_numerator, duration.m_denominator),
                        multiply(start.m_denominator, duration.m_numerator)),
                    multiply(start.m_denominator, duration.m_denominator));
}

Fraction Fraction::difference(const Fraction& end, const Fraction& start)
{
    const int wholeSpan = multiply(subtract(end.m_whole, start.m_whole), start.m_denominator);
    return Fraction(0,
                    add(multiply(end.m_numerator, start.m_denominator),
                        multiply(end.m_denominator, subtract(wholeSpan, start.m_numerator))),
                    multiply(end.m_denominator, start.m_denominator));
}
