// Line widths: a standard weight, or a custom width in metres with the screen
// pixels it is drawn with; and the printed widths of the standard weights.
#pragma once

#include "framework/object.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;

// The standard line weights, stored in 16 bits.
enum qmLineWeights_e : short {
    qmLineWeightUnset = -1,
    qmLineWeight0 = 0,
    qmLineWeight1 = 1,
    qmLineWeight2 = 2,
    qmLineWeight3 = 3,
    qmLineWeight4 = 4,
    qmLineWeight5 = 5,
    qmLineWeight6 = 6,
    qmLineWeight7 = 7,
    qmLineWeightCustom = 10,
};

// A plain value (trivially copyable: records held in C dynamic arrays embed
// it and are copied as bytes).
class utLineWidth_c {
public:
    // How an archive older than the two-field form stores the weight.
    enum RestoreType_e { RestoreByte = 1, RestoreShort = 2, RestoreInt = 3 };

    utLineWidth_c() = default;
    explicit utLineWidth_c(qmLineWeights_e weight) : m_weight(weight) {}
    // A custom width.
    explicit utLineWidth_c(float width);

    void setStandardWidth(qmLineWeights_e weight);
    void setCustomWidth(double width);

    // Widths closer than 1e-13 with equal weights.
    bool operator==(const utLineWidth_c& other) const;
    bool operator!=(const utLineWidth_c& other) const { return !(*this == other); }
    // By weight, then by width: a strict weak order.
    bool operator<(const utLineWidth_c& other) const;

    bool isSet() const { return m_width > 0.0f || m_weight != qmLineWeightUnset; }
    bool isCustomWidth() const { return m_width > 0.0f && m_weight == qmLineWeightCustom; }
    int getWidthInScreenPixels() const;
    // The width clamped to the range the programs draw.
    float getCustomWidth() const;
    qmLineWeights_e getStandardWidth() const { return m_weight; }
    float getWidth() const { return m_width; }
    WORD getPixels() const { return m_pixels; }

    // Storing: the weight (16 bits), then the width (float). Loading reads
    // the same from the two-field version on; before it only the weight, in
    // the form the restore type names.
    void Serialize(CArchive& ar, RestoreType_e type);

private:
    void computePixels();

    float m_width = -1.0f;
    WORD m_pixels = 0;
    qmLineWeights_e m_weight = qmLineWeightUnset;
};

// The printed widths in metres of the standard weights 0 to 7.
class utLineWidthPrintData_c : public CObject {
public:
    static constexpr int kWeightCount = 8;

    utLineWidthPrintData_c();
    utLineWidthPrintData_c(const utLineWidthPrintData_c& other) = default;
    utLineWidthPrintData_c& operator=(const utLineWidthPrintData_c& other) = default;
    ~utLineWidthPrintData_c() override = default;

    // Weights outside 0 to 7 are ignored.
    void setLineWeight(qmLineWeights_e weight, float width);
    // The width of weight 0 for weights outside 0 to 7.
    float getLineWeight(qmLineWeights_e weight) const;

    // The eight floats in order, both ways; no version gate.
    void Serialize(CArchive& ar) override;

private:
    float m_widths[kWeightCount];
};

}  // namespace qmdl
