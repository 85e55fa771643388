/*
 * Writes line width, font and visibility records as tables of rows, each row pairing a version
 * range with the code that writes its fields. The row order is the byte order, and nested records
 * receive the same version, so one number settles the whole layout.
 */
#include "support/display_records.h"

#include "support/record_layout.h"

namespace qmdl::test {

// ---------------------------------------------------------------------------
// Line widths

void WriteLineWidth(ArchiveWriter& w, int version, const LineWidthFields& f, WeightForm oldForm) {
    // From 3905 on oldForm has no effect. Below it the width is dropped and only the weight is
    // written: with the dword form, version 3904 writes one 32-bit value.
    Emit(version, {
        {From(3905), [&] { w.i16(f.weight).f32(f.width); }},
        {Below(3905), [&] {
             switch (oldForm) {
             // Keeps the low eight bits only, so the default weight -1 becomes 0xFF.
             case WeightForm::byte: w.u8(static_cast<std::uint8_t>(f.weight)); break;
             case WeightForm::word: w.i16(f.weight); break;
             case WeightForm::dword: w.i32(f.weight); break;
             }
         }},
    });
}

void WriteLineWidthPrintData(ArchiveWriter& w, const float (&widths)[8]) {
    for (float x : widths) w.f32(x);
}

// ---------------------------------------------------------------------------
// Line fonts

void WriteLineFont(ArchiveWriter& w, int version, const LineFontFields& f) {
    Emit(version, {
        {kAlways, [&] { w.wstr(f.name); }},
        {kAlways, [&] { WriteLineWidth(w, version, f.width, WeightForm::word); }},
        {From(3231), [&] { w.i16(f.value); }},
    });
}

std::uint32_t WriteLineFontObject(ArchiveWriter& w, int version, const LineFontFields& f) {
    // The tag has to precede the fields. The index returned here can serve as refIndex in a later
    // entry.
    const std::uint32_t index = w.object("uiLFConfig_c");
    WriteLineFont(w, version, f);
    return index;
}

void WriteLineFontMgr(ArchiveWriter& w, int version, const std::vector<LineFontEntry>& entries) {
    // The count is cut to 16 bits, so a list must stay within 65535 entries.
    w.u16(static_cast<std::uint16_t>(entries.size()));
    for (const LineFontEntry& e : entries) {
        w.wstr(e.key);
        // A non-zero refIndex wins over font, which is then ignored.
        if (e.refIndex) w.ref(e.refIndex);
        else if (e.font) WriteLineFontObject(w, version, *e.font);
        else w.null();
    }
}

std::uint32_t WriteLineFontMgrObject(ArchiveWriter& w, int version, const std::vector<LineFontEntry>& entries) {
    const std::uint32_t index = w.object("uiLineFontMgr_c");
    WriteLineFontMgr(w, version, entries);
    return index;
}

void WriteLineViz(ArchiveWriter& w, int version, const LineVizFields& f) {
    Emit(version, {
        {kAlways, [&] { w.wstr(f.name); }},
        {kAlways, [&] { WriteLineWidth(w, version, f.width, WeightForm::dword); }},
        {kAlways, [&] { w.i32(f.style); }},
        {From(2688), [&] { w.i32(f.visible); }},
    });
}

}  // namespace qmdl::test
