/*
 * Reads a named material from an archive, repairs factors of old or negative records, and copies,
 * compares and edits it. Restoring runs in a fixed sequence: names, factors, the fields the
 * archive version allows, the texture and appearance parts in place, the check for negative
 * factors, and last the user values kept by the base class. The optional parts are owned through
 * unique pointers, and every setter stores its own copy. Assignment builds its copies before it
 * touches the object, and the copy constructor relies on it. The shader parameters and the API
 * flag belong to one object alone: copying, comparing and restoring pass them by.
 */
#include "appearance/material_properties.h"

#include <cstdint>
#include <limits>

#include "appearance/property_compare.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"

namespace qmdl {

namespace {

// Version gates, in read order.
constexpr int kOldFactorsKeptFrom = 372;   // below: the first defaults become today's
constexpr int kZeroFactorsKeptFrom = 452;  // below: zero factors become today's defaults
// One below kOldFactorsKeptFrom, so a version 371 record brings its own transparency and emission
// but still has its old default factors replaced.
constexpr int kTransparencyFrom = 371;
constexpr int kTextureFrom = 2360;
constexpr int kSwitchesFrom = 2389;
constexpr int kClassificationFrom = 2566;
constexpr int kNewShadersFrom = 3508;
constexpr int kAppearanceFrom = 3870;

// These repeat the member initialisers in the header. Change both together, or a repaired material
// would differ from a newly constructed one.
constexpr double kDefaultFactor = 1.0;
constexpr double kDefaultShininess = 0.3125;
constexpr double kTransparencyFloor = 0.00001;

bool isScanSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// A decimal int at the start of text as "%d" would scan it (spaces, a sign,
// digits); false when there is none or it does not fit an int.
bool scanDecimal(std::u16string_view text, int& value) {
    // Characters after the digits are ignored, so "12abc" gives 12; value is written only on
    // success.
    std::size_t k = 0;
    while (k < text.size() && isScanSpace(text[k])) ++k;
    bool negative = false;
    // At most one sign is taken: in "+-5" the scan stops at the minus, finds no digit and fails.
    if (k < text.size() && (text[k] == u'+' || text[k] == u'-')) negative = text[k++] == u'-';
    const std::size_t firstDigit = k;
    std::int64_t magnitude = 0;
    // One more than the largest int, because the most negative int has that magnitude. With 32-bit
    // int this is 2147483648.
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 1;
    for (; k < text.size() && text[k] >= u'0' && text[k] <= u'9'; ++k) {
        magnitude = magnitude * 10 + (text[k] - u'0');
        // Testing after each digit keeps magnitude small enough that the next multiplication by
        // ten cannot overflow 64 bits, however long the digit run.
        if (magnitude > kLimit) return false;
    }
    if (k == firstDigit) return false;
    // With 32-bit int, "-2147483648" passes and "2147483648" is refused.
    if (!negative && magnitude == kLimit) return false;
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

}  // namespace

// The factors are stored as passed; neither the floor of setTransparency nor the check in validate
// is applied here.
uoMaterialProperties::uoMaterialProperties(CString userName, CString idName, double ambient, double diffuse,
                                           double specular, double shininess, double transparency, double emission)
    : m_idName(std::move(idName)),
      m_userName(std::move(userName)),
      m_ambient(ambient),
      m_diffuse(diffuse),
      m_specular(specular),
      m_shininess(shininess),
      m_transparency(transparency),
      m_emission(emission) {}

// The base is default-constructed and the members take their initialisers first, so what the
// assignment skips starts out as in a new material: no shader parameters, no user values, API flag
// 0.
uoMaterialProperties::uoMaterialProperties(const uoMaterialProperties& other) : moUserProperty_c() { *this = other; }

uoMaterialProperties::~uoMaterialProperties() = default;

uoMaterialProperties& uoMaterialProperties::operator=(const uoMaterialProperties& other) {
    if (&other == this) return *this;
    // Everything that may fail first, into locals; then nothing can.
    auto texture = other.m_texture ? std::make_unique<uoMaterialTextureProperties>(*other.m_texture) : nullptr;
    auto appearance = other.m_appearance ? std::make_unique<uoGMAppearanceProperties>(*other.m_appearance) : nullptr;
    CString userName = other.m_userName;
    CString idName = other.m_idName;
    CString classification = other.m_classification;

    m_userName = std::move(userName);
    m_idName = std::move(idName);
    m_ambient = other.m_ambient;
    m_diffuse = other.m_diffuse;
    m_specular = other.m_specular;
    m_shininess = other.m_shininess;
    m_transparency = other.m_transparency;
    m_emission = other.m_emission;
    m_useAdvancedGraphics = other.m_useAdvancedGraphics;
    m_useDefinedTexture = other.m_useDefinedTexture;
    m_useDefinedShader = other.m_useDefinedShader;
    m_useDefinedColor = other.m_useDefinedColor;
    m_useDefinedHatch = other.m_useDefinedHatch;
    m_useNewShaders = other.m_useNewShaders;
    // The moves into the members below also free the texture and appearance held until now, so
    // pointers obtained earlier from the getters no longer hold.
    m_classification = std::move(classification);
    m_texture = std::move(texture);
    m_appearance = std::move(appearance);
    return *this;
}

// 0.000009 becomes 0.0 while 0.00001 is kept. A negative value also becomes 0.0, so this setter
// cannot cause the reset in validate.
void uoMaterialProperties::setTransparency(double t) { m_transparency = t < kTransparencyFloor ? 0.0 : t; }

// The copy is made before the old texture is deleted, so the argument may be this material's own
// texture. Pointers from getTexture are invalid afterwards.
void uoMaterialProperties::setTexture(const uoMaterialTextureProperties& texture) {
    m_texture = std::make_unique<uoMaterialTextureProperties>(texture);
}

void uoMaterialProperties::removeTexture() {
    if (!m_texture) return;
    m_texture.reset();
    // Any other user name survives the removal, and the id name is left alone in both cases.
    if (hasSoftwareTextureShader()) m_userName.Empty();
}

void uoMaterialProperties::setAdvancedMaterialProperties(const uoAdvancedMaterialProperties& advanced) {
    m_advanced = std::make_unique<uoAdvancedMaterialProperties>(advanced);
}

void uoMaterialProperties::setGMAppProps(const uoGMAppearanceProperties& appearance) {
    m_appearance = std::make_unique<uoGMAppearanceProperties>(appearance);
}

// The whole user name has to match: "Thread" counts, "thread2" does not.
int uoMaterialProperties::hasSoftwareTextureShader() const {
    for (const char16_t* shader : {u"texture", u"thread", u"weldment"})
        if (m_userName.CompareNoCase(CString(shader)) == 0) return 1;
    return 0;
}

// For "a|b|7" the bars are at 1 and 3, so prefix is "a", name is "b" and index is 7. With "a|b"
// name is everything after the bar and index stays -1.
void uoMaterialProperties::parseIDNameForMaterialInfo(CString idName, CString& name, CString& prefix, int& index) {
    index = -1;
    if (idName.IsEmpty()) return;
    const int p = idName.Find(u'|');
    if (p < 0) return;
    prefix = idName.Left(p);
    const int q = idName.Find(u'|', p + 1);
    if (q < 0) {
        name = idName.Mid(p + 1);
        return;
    }
    name = idName.Mid(p + 1, q - p - 1);
    int value;
    // When the second bar is the last character, substr starts exactly at the end and yields an
    // empty view, which scanDecimal refuses, so index keeps its -1.
    if (scanDecimal(idName.view().substr(static_cast<std::size_t>(q) + 1), value)) index = value;
}

bool uoMaterialProperties::hasSameProperties(const uoMaterialProperties& o) const {
    if (m_userName != o.m_userName || m_idName != o.m_idName) return false;
    if (m_ambient != o.m_ambient || m_diffuse != o.m_diffuse || m_specular != o.m_specular ||
        m_shininess != o.m_shininess || m_transparency != o.m_transparency || m_emission != o.m_emission)
        return false;
    if (m_useAdvancedGraphics != o.m_useAdvancedGraphics || m_useDefinedTexture != o.m_useDefinedTexture ||
        m_useDefinedShader != o.m_useDefinedShader || m_useDefinedColor != o.m_useDefinedColor ||
        m_useDefinedHatch != o.m_useDefinedHatch)
        return false;
    if (m_classification != o.m_classification || m_useNewShaders != o.m_useNewShaders) return false;
    // Presence has to agree before the contents are compared; after this test a texture here
    // guarantees one in o, so the dereference below is valid. The appearance follows the same
    // pattern.
    if (!m_texture != !o.m_texture) return false;
    if (m_texture && *m_texture != *o.m_texture) return false;
    if (!m_appearance != !o.m_appearance) return false;
    return !m_appearance || m_appearance->hasSameProperties(*o.m_appearance);
}

bool uoMaterialProperties::operator==(const uoMaterialProperties& other) const {
    if (!hasSameProperties(other)) return false;
    return !m_appearance || !other.m_appearance ||
           m_appearance->getRQMaterialPropertyID() == other.m_appearance->getRQMaterialPropertyID();
}

// Fields are compared in turn and the first nonzero result decides. A null other is never greater,
// so the answer is false. ignoreAppearanceId matters only when both materials have an appearance,
// since it is just passed on to that comparison.
bool uoMaterialProperties::isLessThan(const uoMaterialProperties* other, bool ignoreAppearanceId) const {
    using namespace property_compare;
    if (!other) return false;
    const uoMaterialProperties& o = *other;
    if (const int c = text(m_userName, o.m_userName)) return c < 0;
    if (const int c = text(m_idName, o.m_idName)) return c < 0;
    const double mine[] = {m_ambient, m_diffuse, m_specular, m_shininess, m_transparency, m_emission};
    const double theirs[] = {o.m_ambient, o.m_diffuse, o.m_specular, o.m_shininess, o.m_transparency, o.m_emission};
    // The factors are compared exactly, unlike the texture's doubles, so even a tiny difference in
    // diffuse decides before the switches are looked at.
    for (std::size_t k = 0; k < std::size(mine); ++k)
        if (const int c = exact(mine[k], theirs[k])) return c < 0;
    const int switches[][2] = {{m_useAdvancedGraphics, o.m_useAdvancedGraphics},
                               {m_useDefinedTexture, o.m_useDefinedTexture},
                               {m_useDefinedShader, o.m_useDefinedShader},
                               {m_useDefinedColor, o.m_useDefinedColor},
                               {m_useDefinedHatch, o.m_useDefinedHatch}};
    for (const auto& pair : switches)
        if (const int c = exact(pair[0], pair[1])) return c < 0;
    if (const int c = text(m_classification, o.m_classification)) return c < 0;
    if (const int c = exact(m_useNewShaders, o.m_useNewShaders)) return c < 0;

    // A material without a texture sorts before one with a texture; the appearance is ranked the
    // same way further down.
    if (!m_texture != !o.m_texture) return !m_texture;
    // Textures equal within the tolerance do not decide, and the comparison goes on to the
    // appearance.
    if (m_texture && *m_texture != *o.m_texture) return *m_texture < *o.m_texture;

    if (m_appearance && o.m_appearance) return m_appearance->isLessThan(o.m_appearance.get(), ignoreAppearanceId);
    if (!m_appearance != !o.m_appearance) return !m_appearance;
    return false;
}

// The reads must keep this order and these gates, since each field starts where the previous one
// ended. A field the record lacks keeps the value the object already had, which in a new material
// is its default.
void uoMaterialProperties::restore(CArchive& ar) {
    const int v = getArchiveVersion(ar);
    ar >> m_userName >> m_idName;
    ar >> m_ambient >> m_diffuse >> m_specular >> m_shininess;
    // A version 300 record with diffuse 0.25, specular 0.5 and shininess 0.75 ends with 1.0, 0.5
    // and 0.3125. Ambient is replaced whatever was stored. The equality tests are exact because
    // 0.25 and 0.75 have exact binary forms.
    if (v < kOldFactorsKeptFrom) {
        if (m_diffuse == 0.25) m_diffuse = kDefaultFactor;
        if (m_specular == 0.75) m_specular = kDefaultFactor;
        if (m_shininess == 0.75) m_shininess = kDefaultShininess;
        m_ambient = kDefaultFactor;
    }
    // Records below 372 pass through this block as well, so a zero factor that the first block
    // left alone is replaced here.
    if (v < kZeroFactorsKeptFrom) {
        if (m_diffuse == 0.0) m_diffuse = kDefaultFactor;
        if (m_specular == 0.0) m_specular = kDefaultFactor;
        if (m_shininess == 0.0) m_shininess = kDefaultShininess;
        m_ambient = kDefaultFactor;
    }
    if (v >= kTransparencyFrom) ar >> m_transparency >> m_emission;
    if (v >= kTextureFrom) {
        int present;
        ar >> present;
        if (present != 0) {
            // Reading into a new object gives fields that an older record lacks their defaults
            // rather than values of a previous texture.
            m_texture = std::make_unique<uoMaterialTextureProperties>();
            m_texture->restore(ar);
        }
    }
    if (v >= kSwitchesFrom)
        ar >> m_useAdvancedGraphics >> m_useDefinedTexture >> m_useDefinedShader >> m_useDefinedColor >>
            m_useDefinedHatch;
    if (v >= kClassificationFrom) ar >> m_classification;
    if (v >= kNewShadersFrom) ar >> m_useNewShaders;
    if (v >= kAppearanceFrom) {
        int present;
        ar >> present;
        if (present != 0) {
            m_appearance = std::make_unique<uoGMAppearanceProperties>();
            m_appearance->restore(ar);
        }
    }
    // Runs after the whole record is read, so a reset also covers the texture and the appearance.
    // The user values come next in the archive and have to be read even after a reset, or whatever
    // follows would be read from the wrong position.
    validate();
    restoreUserValues(ar);
}

// One negative factor discards the whole set: an emission of -1.0 also clears both names and drops
// the texture and the appearance. The classification, shader parameters, API flag and user values
// are left as they are.
void uoMaterialProperties::validate() {
    const double factors[] = {m_ambient, m_diffuse, m_specular, m_shininess, m_transparency, m_emission};
    bool negative = false;
    for (double f : factors) negative = negative || f < 0.0;
    if (!negative) return;
    m_idName.Empty();
    m_userName.Empty();
    m_ambient = m_diffuse = m_specular = kDefaultFactor;
    m_shininess = kDefaultShininess;
    m_transparency = m_emission = 0.0;
    m_useAdvancedGraphics = 1;
    m_useDefinedTexture = 0;
    m_useDefinedShader = 1;
    m_useDefinedColor = 1;
    m_useDefinedHatch = 1;
    m_useNewShaders = 1;
    m_texture.reset();
    m_appearance.reset();
}

}  // namespace qmdl
