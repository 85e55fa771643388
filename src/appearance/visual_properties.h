// How one body, face, component, view bucket or scene wall looks in one
// display state: face, wire and hidden-line colours, an owned material, a few
// flags and strings. Read through the archive's object tags.
#pragma once

#include <memory>

#include "appearance/material_properties.h"
#include "framework/cstring.h"
#include "framework/object.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;

// The display state of visual properties; 0 unless set.
enum moVisualState_e : int {};

class QMDL_EXPORT moVisualProperties_c : public CObject {
    DECLARE_SERIAL(moVisualProperties_c)

public:
    static constexpr COLORREF kDefaultColor = 0xC0C0C0;

    // Default colours and a new default material.
    moVisualProperties_c();
    // Takes the material (null stays null); every other field as by default.
    moVisualProperties_c(COLORREF faceColor, COLORREF wireColor, COLORREF hlrColor, uoMaterialProperties* material);
    moVisualProperties_c(const moVisualProperties_c&) = delete;
    // Field by field; the material by value into the one held (a new one when
    // none is held, none when the other holds none). The auxiliary fields but
    // the third and the material's user values stay. Either everything is
    // copied or, when a copy fails, nothing has changed.
    moVisualProperties_c& operator=(const moVisualProperties_c& other);
    ~moVisualProperties_c() override;

    // Reads the record on a loading archive; writes nothing when storing.
    void Serialize(CArchive& ar) override;

    // A new object assigned from this one, with copies of the material's user
    // values; the caller owns it. A failure deletes the partial copy and
    // passes on.
    moVisualProperties_c* copy() const;

    COLORREF getColor() const { return m_faceColor; }
    void setColor(COLORREF c) { m_faceColor = c; }
    COLORREF getWireColor() const { return m_wireColor; }
    COLORREF getHLRColor() const { return m_hlrColor; }
    // The material held (the object keeps it); may be null.
    uoMaterialProperties* getMatProps() const { return m_material.get(); }
    moVisualState_e getState() const { return m_state; }
    bool isValidOnlyForAddin() const { return m_validOnlyForAddin != 0; }
    bool shouldUseInLWRendering() const { return m_useInLWRendering != 0; }

    // Views of the fields that the record carries for other programs.
    COLORREF getSecondColor() const { return m_secondColor; }
    const CString& getText1() const { return m_text1; }
    const CString& getText2() const { return m_text2; }
    int getValue1() const { return m_value1; }
    int getValue2() const { return m_value2; }
    int getValue3() const { return m_value3; }
    // The auxiliary fields 1..5; 0 for other indexes.
    int getAux(int i) const;

private:
    COLORREF m_faceColor = kDefaultColor;
    COLORREF m_secondColor = kDefaultColor;
    COLORREF m_wireColor = 0;
    COLORREF m_hlrColor = kDefaultColor;
    std::unique_ptr<uoMaterialProperties> m_material;
    moVisualState_e m_state{};
    int m_aux1 = 0;
    int m_aux2 = 0;
    int m_aux3 = 0;
    int m_aux4 = 33;
    int m_aux5 = 0;
    CString m_text1;
    int m_validOnlyForAddin = 0;
    int m_useInLWRendering = 1;
    CString m_text2;
    int m_value1 = 0;
    int m_value2 = 0;
    int m_value3 = -1;
};

}  // namespace qmdl
