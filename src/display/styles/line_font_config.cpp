/*
 * Builds a line font from a name and weight or from another font, and loads one from an archive as
 * name, width, then value. The width reads its own part of the record, in a layout that depends on
 * the same archive version.
 */
#include "display/styles/line_font_config.h"

#include "foundation/version_registry.h"
#include "framework/archive.h"

namespace qmdl {

namespace {

// Version gates, in read order.
constexpr int kValueFrom = 3231;

}  // namespace

IMPLEMENT_SERIAL_RECORD(uiLFConfig_c, CObject, VERSIONABLE_SCHEMA | 1)

uiLFConfig_c::uiLFConfig_c(const wchar_t* name, qmLineWeights_e weight, int value)
    : m_name(name), m_width(weight), m_value(value) {}

uiLFConfig_c::uiLFConfig_c(const CString& name, qmLineWeights_e weight, int value)
    : m_name(name), m_width(weight), m_value(value) {}

uiLFConfig_c::uiLFConfig_c(const uiLFConfig_c* source) : m_name(u"Visible"), m_width(qmLineWeight0) {
    if (source) {
        m_name = source->m_name;
        m_width = source->m_width;
    }
}

void uiLFConfig_c::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    ar >> m_name;
    m_width.Serialize(ar, utLineWidth_c::RestoreShort);
    // What precedes this field varies: version 3300 stores the width as a lone short, while 3905
    // and later store a short and a float. The value is a signed 16-bit number, widened to int.
    if (getArchiveVersion(ar) >= kValueFrom) {
        short value;
        ar >> value;
        m_value = value;
    } else {
        m_value = 0;
    }
}

}  // namespace qmdl
