#include "document/date_code_history.h"

#include <memory>

#include "framework/archive.h"

namespace qmdl {

namespace {

// Codes from here on are in the long form already.
constexpr int kLongFormFrom = 100000;
// Codes whose hundreds are below this are of this century.
constexpr int kCenturyTurn = 96;

}  // namespace

int moExpandDateCode(int code) {
    if (code == 0 || code >= kLongFormFrom) return code;
    return code + (code / 100 < kCenturyTurn ? 2000000 : 1900000);
}

IMPLEMENT_DYNAMIC(moDateCodeState_c, CObject)

void moDateCodeState_c::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_value);
    } else {
        ar >> m_value;
    }
}

IMPLEMENT_SERIAL_RECORD(moDateCodeHistory_c, suObArray, VERSIONABLE_SCHEMA | 1)

moDateCodeHistory_c::~moDateCodeHistory_c() { DeleteAll(); }

void moDateCodeHistory_c::addDateCode(int value) {
    auto state = std::make_unique<moDateCodeState_c>(value);
    Add(state.get());
    state.release();
}

void moDateCodeHistory_c::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(GetSize());
        for (CObject* state : *this) state->Serialize(ar);
        return;
    }
    DeleteAll();
    LONG count;
    ar >> count;
    // Each state is four bytes of input: the array grows only as they arrive.
    for (LONG i = 0; i < count; ++i) {
        auto state = std::make_unique<moDateCodeState_c>();
        state->Serialize(ar);
        Add(state.get());
        state.release();
    }
}

}  // namespace qmdl
