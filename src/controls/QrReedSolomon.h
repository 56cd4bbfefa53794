#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Reed-Solomon error correction of the QR encoder over GF(256), primitive polynomial 0x11D.
namespace QelvQR {

using TIntegerArray = std::vector<int>;

class TGenericGF {
public:
    TGenericGF();   // primitive polynomial 285, generator base 0
    int Exp(int power) const { return FExpTable[power]; }
    int Log(int value) const;                   // value must not be 0
    int Inverse(int value) const;               // value must not be 0
    int Multiply(int a, int b) const;
    static int AddOrSubtract(int a, int b) { return a ^ b; }

private:
    std::array<int, 256> FExpTable{};
    std::array<int, 256> FLogTable{};
};

// A polynomial over the field, highest degree first, leading zeros stripped.
class TGenericGFPoly {
public:
    TGenericGFPoly(const TGenericGF &field, TIntegerArray coefficients);
    const TIntegerArray &Coefficients() const { return FCoefficients; }
    int Degree() const { return int(FCoefficients.size()) - 1; }
    bool IsZero() const { return FCoefficients[0] == 0; }
    int Coefficient(int degree) const { return FCoefficients[FCoefficients.size() - 1 - degree]; }

    TGenericGFPoly Multiply(const TGenericGFPoly &other) const;
    TGenericGFPoly MultiplyByMonomial(int degree, int coefficient) const;
    // The remainder of the division by other (the quotient is not needed by the encoder).
    TGenericGFPoly Remainder(const TGenericGFPoly &other) const;

private:
    const TGenericGF *FField;
    TIntegerArray FCoefficients;
};

class TReedSolomonEncoder {
public:
    explicit TReedSolomonEncoder(const TGenericGF &field);
    // The ecCount EC codewords of the data codewords, leading zeros kept.
    std::vector<uint8_t> Encode(const std::vector<uint8_t> &data, int ecCount);

private:
    const TGenericGFPoly &BuildGenerator(int degree);

    const TGenericGF &FField;
    std::vector<TGenericGFPoly> FCachedGenerators;
};

} // namespace QelvQR
