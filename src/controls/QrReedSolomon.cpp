/*
 * Computes Reed-Solomon error-correction codewords over GF(256). TGenericGF builds exponent and
 * logarithm tables once, and TGenericGFPoly multiplies and divides polynomials through those
 * tables. TReedSolomonEncoder shifts the data polynomial up by ecCount degrees and returns the
 * remainder after dividing by a generator polynomial, which it caches by degree. Each polynomial
 * keeps a pointer to its field, so the field must outlive every polynomial and the encoder.
 */
#include "QrReedSolomon.h"

#include <cstddef>
#include <utility>

namespace QelvQR {

// Builds successive powers of α = 2 by doubling; a result of 256 or more is reduced with 285
// (0x11D), so α^8 = 256 ^ 285 = 29. Entry 255 comes back to 1.
TGenericGF::TGenericGF()
{
    int x = 1;
    for (int i = 0; i < 256; ++i) {
        FExpTable[i] = x;
        x <<= 1;
        if (x >= 256)
            x = (x ^ 285) & 0xFF;
    }
    // Only the first 255 powers are logged; α^255 = 1 would otherwise overwrite log(1) = 0 with
    // 255.
    for (int i = 0; i < 255; ++i)
        FLogTable[FExpTable[i]] = i;
}

int TGenericGF::Log(int value) const
{
    return FLogTable[value];
}

int TGenericGF::Inverse(int value) const
{
    // Uses α^(255 − log v); for v = 1 this reads entry 255, which is why the table holds 256
    // entries.
    return FExpTable[255 - FLogTable[value]];
}

int TGenericGF::Multiply(int a, int b) const
{
    if (a == 0 || b == 0)
        return 0;
    // The two logarithms add up to at most 508, so the sum is taken modulo 255 to stay within the
    // table.
    return FExpTable[(FLogTable[a] + FLogTable[b]) % 255];
}

TGenericGFPoly::TGenericGFPoly(const TGenericGF &field, TIntegerArray coefficients) : FField(&field)
{
    // Skips leading zeros but keeps at least one coefficient, so a zero polynomial is stored as
    // {0}.
    size_t first = 0;
    while (first + 1 < coefficients.size() && coefficients[first] == 0)
        ++first;
    if (coefficients.empty())
        FCoefficients = {0};
    else
        FCoefficients.assign(coefficients.begin() + long(first), coefficients.end());
}

TGenericGFPoly TGenericGFPoly::Multiply(const TGenericGFPoly &other) const
{
    if (IsZero() || other.IsZero())
        return TGenericGFPoly(*FField, {0});
    const TIntegerArray &a = FCoefficients;
    const TIntegerArray &b = other.FCoefficients;
    // A product of degrees m and n has degree m + n, which needs m + n + 1 slots.
    TIntegerArray product(a.size() + b.size() - 1, 0);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            product[i + j] ^= FField->Multiply(a[i], b[j]);
    return TGenericGFPoly(*FField, std::move(product));
}

TGenericGFPoly TGenericGFPoly::MultiplyByMonomial(int degree, int coefficient) const
{
    if (coefficient == 0)
        return TGenericGFPoly(*FField, {0});
    // Since coefficients run highest degree first, multiplying by x^degree appends degree zeros at
    // the end.
    TIntegerArray product(FCoefficients.size() + size_t(degree), 0);
    for (size_t i = 0; i < FCoefficients.size(); ++i)
        product[i] = FField->Multiply(FCoefficients[i], coefficient);
    return TGenericGFPoly(*FField, std::move(product));
}

TGenericGFPoly TGenericGFPoly::Remainder(const TGenericGFPoly &other) const
{
    const int divisorDegree = other.Degree();
    if (Degree() < divisorDegree || IsZero())
        return *this;
    // Long division in place: each step clears the leading coefficient.
    const int inverseLeading = FField->Inverse(other.FCoefficients[0]);
    TIntegerArray work = FCoefficients;
    // Each pass clears work[i]; passes stop when only divisorDegree entries remain, and those are
    // the remainder. With 5 entries and a divisor of degree 2, i runs from 0 to 2.
    for (size_t i = 0; i + size_t(divisorDegree) < work.size(); ++i) {
        if (work[i] == 0)
            continue;
        const int scale = FField->Multiply(work[i], inverseLeading);
        for (size_t j = 0; j < other.FCoefficients.size(); ++j)
            work[i + j] ^= FField->Multiply(other.FCoefficients[j], scale);
    }
    return TGenericGFPoly(*FField, TIntegerArray(work.end() - divisorDegree, work.end()));
}

TReedSolomonEncoder::TReedSolomonEncoder(const TGenericGF &field) : FField(field)
{
    // The degree-0 generator is the constant 1, and every later generator is built from it.
    FCachedGenerators.emplace_back(field, TIntegerArray{1});
}

const TGenericGFPoly &TReedSolomonEncoder::BuildGenerator(int degree)
{
    // Generator of degree d + 1 = generator of degree d × (x + α^d).
    while (int(FCachedGenerators.size()) <= degree) {
        const int d = int(FCachedGenerators.size()) - 1;
        // In this field subtraction is XOR, so x − α^d is stored as {1, α^d}.
        const TGenericGFPoly factor(FField, TIntegerArray{1, FField.Exp(d)});
        FCachedGenerators.push_back(FCachedGenerators.back().Multiply(factor));
    }
    return FCachedGenerators[size_t(degree)];
}

std::vector<uint8_t> TReedSolomonEncoder::Encode(const std::vector<uint8_t> &data, int ecCount)
{
    const TGenericGFPoly &generator = BuildGenerator(ecCount);
    const TGenericGFPoly info(FField, TIntegerArray(data.begin(), data.end()));
    const TGenericGFPoly remainder = info.MultiplyByMonomial(ecCount, 1).Remainder(generator);
    const TIntegerArray &coefficients = remainder.Coefficients();
    std::vector<uint8_t> ec(size_t(ecCount), 0);
    // The remainder can have fewer than ecCount coefficients once its leading zeros are stripped,
    // so it is right-aligned: a remainder of 7 coefficients for ecCount 10 leaves three leading
    // zero bytes. A zero remainder leaves all bytes zero.
    const size_t leadingZeros = size_t(ecCount) - coefficients.size();
    if (!remainder.IsZero())
        for (size_t i = 0; i < coefficients.size(); ++i)
            ec[leadingZeros + i] = uint8_t(coefficients[i]);
    return ec;
}

} // namespace QelvQR
