/*
 * Represents a line width either as a standard weight or as a custom float width with a pixel
 * count derived from it, and keeps a table of print widths per weight. Changes to a custom width
 * go through computePixels, so the cached count follows the width. Loading accepts a two-field
 * form or, for older archives, a lone weight whose size the caller names, while storing writes the
 * two-field form.
 */
#include "display/styles/line_width.h"

#include <cmath>

#include "foundation/version_registry.h"
#include "framework/archive.h"

namespace qmdl {

namespace {

// Version gates, in read order.
constexpr int kTwoFieldWidthFrom = 3905;

constexpr float kDefaultPrintWidths[utLineWidthPrintData_c::kWeightCount] = {0.00018f, 0.00025f, 0.00035f,
                                                                             0.0005f,  0.0007f,  0.001f,
                                                                             0.0014f,  0.002f};
// The print widths followed by the two widest custom steps.
constexpr float kPixelSteps[10] = {0.00018f, 0.00025f, 0.00035f, 0.0005f, 0.0007f,
                                   0.001f,   0.0014f,  0.002f,   0.003f,  0.004f};
constexpr float kMinCustomWidth = 0.00018f;
constexpr float kMaxCustomWidth = 0.004f;
constexpr double kWidthTolerance = 1e-13;

}  // namespace

utLineWidth_c::utLineWidth_c(float width) : m_width(width), m_weight(qmLineWeightCustom) { computePixels(); }

void utLineWidth_c::setStandardWidth(qmLineWeights_e weight) {
    // No custom width applies, so a negative number fills the field. The pixel count stays 0
    // because getWidthInScreenPixels works from the weight instead.
    m_width = -1.0f;
    m_pixels = 0;
    m_weight = weight;
}

void utLineWidth_c::setCustomWidth(double width) {
    m_weight = qmLineWeightCustom;
    m_width = static_cast<float>(width);
    computePixels();
}

// One more than the index of the nearest step, a tie going to the upper one.
// A width below the first step has no lower neighbour: it draws with 1 pixel.
void utLineWidth_c::computePixels() {
    m_pixels = 0;
    if (!isCustomWidth()) return;
    int i = 0;
    while (i < 10 && !(kPixelSteps[i] > m_width)) ++i;
    // Widths at or past the last step are compared with the last pair: 0.005 gives dLow 0.002 and
    // dHigh -0.001, hence 10 pixels.
    if (i == 10) i = 9;
    if (i == 0) {
        m_pixels = 1;
        return;
    }
    // For 0.00055, i is 4, between steps 0.0005 and 0.0007: dLow is 0.00005 and dHigh 0.00015, so
    // it draws with 4 pixels. For 0.00065 the distances swap and it draws with 5.
    const double dLow = static_cast<double>(m_width) - kPixelSteps[i - 1];
    const double dHigh = static_cast<double>(kPixelSteps[i]) - m_width;
    m_pixels = static_cast<WORD>(dHigh > dLow ? i : i + 1);
}

bool utLineWidth_c::operator==(const utLineWidth_c& other) const {
    // Floats near 0.00018 lie about 1.5e-11 apart, so within the range of the steps this tolerance
    // accepts only equal widths.
    return std::fabs(static_cast<double>(m_width) - other.m_width) < kWidthTolerance && m_weight == other.m_weight;
}

bool utLineWidth_c::operator<(const utLineWidth_c& other) const {
    // The weight orders first; the widths decide only between equal weights.
    if (m_weight != other.m_weight) return m_weight < other.m_weight;
    return m_width < other.m_width;
}

// Weight 0 draws with 1 pixel and weight 3 with 4.
int utLineWidth_c::getWidthInScreenPixels() const { return isCustomWidth() ? m_pixels : m_weight + 1; }

float utLineWidth_c::getCustomWidth() const {
    // The limits apply only to the answer; m_width keeps what was set. A standard width, holding
    // -1.0, answers 0.00018.
    if (m_width < kMinCustomWidth) return kMinCustomWidth;
    if (m_width > kMaxCustomWidth) return kMaxCustomWidth;
    return m_width;
}

void utLineWidth_c::Serialize(CArchive& ar, RestoreType_e type) {
    if (ar.IsStoring()) {
        // The form read back from version 3905 on; type plays no part in storing.
        ar << static_cast<short>(m_weight) << m_width;
        return;
    }
    if (getArchiveVersion(ar) >= kTwoFieldWidthFrom) {
        short weight;
        ar >> weight >> m_width;
        m_weight = static_cast<qmLineWeights_e>(weight);
        // The pixel count is not stored. It is derived only after both fields are in place, as it
        // depends on the kind of width as well as its size.
        computePixels();
        return;
    }
    // The old forms hold signed values: an unset weight is stored as -1.
    switch (type) {
    case RestoreByte: {
        signed char weight;
        ar >> weight;
        m_weight = static_cast<qmLineWeights_e>(weight);
        break;
    }
    case RestoreShort: {
        short weight;
        ar >> weight;
        m_weight = static_cast<qmLineWeights_e>(weight);
        break;
    }
    case RestoreInt: {
        int weight;
        ar >> weight;
        // Cut to 16 bits, so a stored 65535 and a stored -1 both give weight -1.
        m_weight = static_cast<qmLineWeights_e>(static_cast<short>(weight));
        break;
    }
    }
}

utLineWidthPrintData_c::utLineWidthPrintData_c() {
    for (int i = 0; i < kWeightCount; ++i) m_widths[i] = kDefaultPrintWidths[i];
}

void utLineWidthPrintData_c::setLineWeight(qmLineWeights_e weight, float width) {
    // A weight outside the table, such as -1 for unset, is ignored here.
    if (weight >= 0 && weight < kWeightCount) m_widths[weight] = width;
}

float utLineWidthPrintData_c::getLineWeight(qmLineWeights_e weight) const {
    // Falls back to the built-in first width, 0.00018, even if setLineWeight has changed entry 0.
    return weight >= 0 && weight < kWeightCount ? m_widths[weight] : kDefaultPrintWidths[0];
}

void utLineWidthPrintData_c::Serialize(CArchive& ar) {
    // No count and no version go with the widths, so kWeightCount alone fixes the length of the
    // record; changing it would shift whatever is read next.
    if (ar.IsStoring()) {
        for (float w : m_widths) ar << w;
    } else {
        for (float& w : m_widths) ar >> w;
    }
}

}  // namespace qmdl
