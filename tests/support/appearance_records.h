// Record encoders for the appearance records: textures, appearances,
// materials with their user values, visual properties and decals. Each
// record is a plain struct of the stored values and an encoder that writes
// the layout's rows for a file version, a row present when
// from <= version < below. Nothing here uses the library's readers.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "support/archive_writer.h"

namespace qmdl::test {

inline constexpr int kAnyVersion = 0;
inline constexpr int kNoVersion = INT_MAX;

// One row of a record's layout.
template <class R>
struct RecordRow {
    int from;
    int below;
    void (*write)(ArchiveWriter& w, const R& record, int version);
};

template <class R, std::size_t N>
void writeRows(ArchiveWriter& w, const RecordRow<R> (&rows)[N], const R& record, int version) {
    for (const RecordRow<R>& row : rows)
        if (version >= row.from && version < row.below) row.write(w, record, version);
}

struct TextureRecord {
    double scale[2] = {2.5, 0.75};
    double range[4] = {0.125, 0.25, 0.375, 0.5};  // range 0 first, second; range 1 first, second
    double dir0[3] = {1.5, -2.5, 3.5};
    double dir1[3] = {-4.5, 5.5, -6.5};
    double angle = 33.0;
    std::u16string fileName = u"C:\\maps\\oak.jpg";
    std::int16_t renderMode = 3;
    std::int32_t ignoreColorMaterial = 0;
    double transX = 0.0625;  // from 3870
    double transY = -0.1875;
};
void writeTexture(ArchiveWriter& w, const TextureRecord& r, int version);

struct AppearanceRecord {
    std::uint32_t idLow = 0x89ABCDEF;
    std::uint32_t idHigh = 0x01234567;
    std::u16string gmShaderName = u"brushed";
    std::uint8_t textureMappingMode = 5;
    std::uint32_t materialColor2 = 0x00336699;
    float uDir[3] = {0.0f, 0.0f, 1.0f};
    float vDir[3] = {1.0f, 0.0f, 0.0f};
    float center[3] = {0.25f, -0.5f, 0.75f};
    float faceWidth = 2.0f;
    std::int32_t colorForm = 3;  // from 4178, with the reflectivity
    float reflectivity = 0.375f;
    float colorMix = 0.5f;  // from 4258
    float origAmbient = 0.125f;  // from 4288, to the illumination type
    float origDiffuse = 0.625f;
    float origSpecular = 0.875f;
    std::int32_t illumShaderType = 4;
    float axisDirection1 = 15.0f;  // from 4453, to the flags
    float axisDirection2 = -30.0f;
    std::u16string fileName = u"D:\\tex\\steel.png";
    std::uint32_t specularColor = 0x00102030;
    float roughness = 0.25f;
    float indexOfRefraction = 1.5f;
    std::u16string bumpTextureFileName = u"D:\\tex\\bump.png";
    float bumpStrength = 0.04f;
    float displacementDistance = 0.01f;
    float luminousIntensity = 3.0f;
    std::uint32_t flags = 0x4A05;
    float refractionRoughness = 0.0625f;  // from 4474, to the translation
    std::int32_t surfaceFinishShaderType = 2;
    float appearanceUDir[3] = {0.0f, 1.0f, 0.0f};
    float appearanceVDir[3] = {0.0f, 0.0f, -1.0f};
    float appearanceTransX = 1.25f;
    float appearanceTransY = -1.75f;
    float knurlHeightCap = 2.5f;  // from 4511
    float knurlAngle = 45.0f;
    float dimpleSize = 0.5f;  // from 4525
    float defaultWidth = 12.0f;  // from 5142
    float defaultHeight = 8.0f;
    std::u16string lxpFileName = u"finish.lxp";  // from 5154
    float decorativeFilletRadius = 0.003f;  // from 5219
};
void writeAppearance(ArchiveWriter& w, const AppearanceRecord& r, int version);

struct UserValueRecord {
    std::uint32_t type = 0;
    std::uint32_t number = 0;  // types 0 and 1
    std::u16string text;       // type 2
};
// The count, then the values.
void writeUserValues(ArchiveWriter& w, const std::vector<UserValueRecord>& values);

struct MaterialRecord {
    std::u16string userName = u"Polished brass";
    std::u16string idName = u"metal|brass|7";
    double ambient = 0.5;
    double diffuse = 0.6;
    double specular = 0.7;
    double shininess = 0.8;
    double transparency = 0.1;  // from 371
    double emission = 0.2;
    std::int32_t textureFlag = 1;  // from 2360; the texture follows when not 0
    TextureRecord texture;
    std::int32_t switches[5] = {0, 1, 0, 0, 0};  // from 2389
    std::u16string classification = u"Metals";   // from 2566
    std::int32_t useNewShaders = 0;               // from 3508
    std::int32_t appearanceFlag = 1;              // from 3870; the appearance follows when not 0
    AppearanceRecord appearance;
    std::vector<UserValueRecord> userValues = {
        {0, 0x3F800000u, {}}, {1, 0xFFFFFFF9u, {}}, {2, 0, u"finish note"}, {7, 0, {}}};
};
void writeMaterial(ArchiveWriter& w, const MaterialRecord& r, int version);

struct VisualRecord {
    std::uint32_t faceColor = 0x00123456;  // from 145
    std::uint32_t wireColor = 0x00654321;  // from 212
    std::uint32_t hlrColor = 0x00ABCDEF;   // from 173
    MaterialRecord material;
    std::u16string text1 = u"first";  // from 2860, with the add-in flag
    std::int32_t validOnlyForAddin = 1;
    std::int32_t useInLWRendering = 0;  // from 2900
    std::u16string text2 = u"second";   // from 2902
    std::int32_t value1 = 11;           // from 3506
    std::int32_t droppedValue = 99;     // from 3669 below 4178
    std::int32_t value2 = 22;           // from 4178
    std::int32_t value3 = 33;           // from 5196
};
// The record's fields.
void writeVisual(ArchiveWriter& w, const VisualRecord& r, int version);
// A new object of the class (its class description or class tag), then the
// record's fields; answers the object's index.
std::uint32_t writeVisualObject(ArchiveWriter& w, const VisualRecord& r, int version);

struct DecalFaceRecord {
    std::uint32_t faceId = 0;
    float params[6] = {};  // the last three from 4828, with intParam
    std::int32_t intParam = 0;
};

struct DecalRecord {
    std::uint8_t textureMappingMode = 4;
    float uDir[3] = {0.0f, 1.0f, 0.0f};
    float vDir[3] = {0.0f, 0.0f, 1.0f};
    float center[3] = {1.0f, 2.0f, 3.0f};
    float faceWidth = 0.25f;
    std::u16string maskFileName = u"mask.bmp";
    std::uint8_t maskType = 2;
    std::int32_t maskInvert = 1;
    std::vector<std::uint32_t> colorMask = {0x000000FF, 0x0000FF00};
    TextureRecord texture;
    MaterialRecord material;
    std::vector<DecalFaceRecord> faces = {{7, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, 9},
                                          {8, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f}, -2}};
    std::int32_t useUnderlyingAppearance = 0;  // from 4504
    std::int32_t origDecalId = 41;             // from 4540
    float mirrorOffsetX = 0.5f;                // from 7103
    float mirrorOffsetY = -0.5f;
};
void writeDecal(ArchiveWriter& w, const DecalRecord& r, int version);

}  // namespace qmdl::test
