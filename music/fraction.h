// Exact positions and durations inside a bar: a whole part and a proper fraction, always kept
// normalised by the constructor. Arithmetic wraps in 32 bits like the files' original reader;
// comparisons are exact.
#pragma once

class Fraction {
public:
    Fraction() = default;  // 0 0/1
    // Normalises: a zero denominator gives 0 0/1, whole units of the numerator move into the
    // whole part, and the fraction is reduced by the greatest common divisor.
    Fraction(int whole, int numerator, int denominator);
    Fraction(const Fraction&) = default;
    Fraction& operator=(const Fraction&) = default;
    virtual ~Fraction() = default;

    // Value
    int whole() const { return m_whole; }
    int numerator() const { return m_numerator; }
    int denominator() const { return m_denominator; }
    bool operator==(const Fraction& other) const;

    // Comparison: true when a is smaller. Cross products are taken in 64 bits, so no operand
    // can make them overflow.
    virtual bool less(const Fraction& a, const Fraction& b) const;

    // Arithmetic of the staff cells, in the cells' exact formulas.
    static Fraction sum(const Fraction& start, const Fraction& duration);
    static Fraction difference(const Fraction& end, const Fraction& start);

private:
    int m_whole = 0;
    int m_numerator = 0;
    int m_denominator = 1;
};
