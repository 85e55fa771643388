// Encoders of the display-list records (line widths and fonts, view
// environments and node names, analytic face and edge data, sketch pictures,
// feature comments and folders), written from the records' byte layouts on
// the test archive writer and keyed by the version the archive is read
// under. Each encoder writes the record's own fields; the *Object forms write
// the class or object tag first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/archive_writer.h"

namespace qmdl::test {

// ---------------------------------------------------------------------------
// Line widths

// How an old archive stores a width's weight: 1 a byte, 2 a 16-bit value,
// 3 a 32-bit int.
enum class WeightForm { byte = 1, word = 2, dword = 3 };

struct LineWidthFields {
    std::int16_t weight = -1;
    float width = -1.0f;
};
void WriteLineWidth(ArchiveWriter& w, int version, const LineWidthFields& f, WeightForm oldForm);

// Eight floats.
void WriteLineWidthPrintData(ArchiveWriter& w, const float (&widths)[8]);

// ---------------------------------------------------------------------------
// Line fonts

struct LineFontFields {
    std::u16string name;
    LineWidthFields width;
    std::int16_t value = 0;
};
void WriteLineFont(ArchiveWriter& w, int version, const LineFontFields& f);
// The class tag "uiLFConfig_c", then the fields; answers the object's index.
std::uint32_t WriteLineFontObject(ArchiveWriter& w, int version, const LineFontFields& f);

// One entry of a line-font manager: its key, then a font object, a null
// reference (no font) or a reference to an object written before.
struct LineFontEntry {
    std::u16string key;
    std::optional<LineFontFields> font;  // nullopt: a null reference
    std::uint32_t refIndex = 0;          // non-zero: a reference instead
};
void WriteLineFontMgr(ArchiveWriter& w, int version, const std::vector<LineFontEntry>& entries);
std::uint32_t WriteLineFontMgrObject(ArchiveWriter& w, int version, const std::vector<LineFontEntry>& entries);

struct LineVizFields {
    std::u16string name;
    LineWidthFields width;
    std::int32_t style = -1;
    std::int32_t visible = 1;
};
void WriteLineViz(ArchiveWriter& w, int version, const LineVizFields& f);

}  // namespace qmdl::test
