/*
 * Encodes appearance records into an ArchiveWriter as they are laid out in a given file version.
 * Each record type has a table pairing version ranges with small write functions, and writeRows
 * runs the matching rows from top to bottom, so table order is byte order. Records nest: visual
 * properties and decals write a material, which may write a texture and an appearance, and the
 * same version is handed down all the way. The tables are constant, so the output depends on the
 * record, the version and, for class tags and indexes, what the writer already holds.
 */
#include "support/appearance_records.h"

namespace qmdl::test {

namespace {

// Taking the array by reference fixes its length at three, so an array of another size does not
// compile. Writes 12 bytes.
void floats3(ArchiveWriter& w, const float (&v)[3]) { w.f32(v[0]).f32(v[1]).f32(v[2]); }
// The double counterpart, 24 bytes. The element type selects the stored width, so changing a
// struct field between float and double changes the layout.
void doubles3(ArchiveWriter& w, const double (&v)[3]) { w.f64(v[0]).f64(v[1]).f64(v[2]); }

// The texture mapping of a material or decal.
constexpr RecordRow<TextureRecord> kTextureRows[] = {
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const TextureRecord& r, int) { w.f64(r.scale[0]).f64(r.scale[1]); }},
    {kAnyVersion, kNoVersion,
     [](ArchiveWriter& w, const TextureRecord& r, int) {
         // Four doubles with no count before them, so the length of the array is itself part of
         // the layout.
         for (double v : r.range) w.f64(v);
     }},
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const TextureRecord& r, int) { doubles3(w, r.dir0); }},
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const TextureRecord& r, int) { doubles3(w, r.dir1); }},
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const TextureRecord& r, int) { w.f64(r.angle); }},
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const TextureRecord& r, int) { w.wstr(r.fileName); }},
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const TextureRecord& r, int) { w.i16(r.renderMode); }},
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const TextureRecord& r, int) { w.i32(r.ignoreColorMaterial); }},
    {3870, kNoVersion, [](ArchiveWriter& w, const TextureRecord& r, int) { w.f64(r.transX).f64(r.transY); }},
};

// The real-time appearance of a material.
constexpr RecordRow<AppearanceRecord> kAppearanceRows[] = {
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const AppearanceRecord& r, int) { w.u32(r.idLow).u32(r.idHigh); }},
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const AppearanceRecord& r, int) { w.wstr(r.gmShaderName); }},
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const AppearanceRecord& r, int) { w.u8(r.textureMappingMode); }},
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const AppearanceRecord& r, int) { w.u32(r.materialColor2); }},
    {kAnyVersion, kNoVersion,
     [](ArchiveWriter& w, const AppearanceRecord& r, int) {
         floats3(w, r.uDir);
         floats3(w, r.vDir);
         floats3(w, r.center);
     }},
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const AppearanceRecord& r, int) { w.f32(r.faceWidth); }},
    {4178, kNoVersion, [](ArchiveWriter& w, const AppearanceRecord& r, int) { w.i32(r.colorForm).f32(r.reflectivity); }},
    {4258, kNoVersion, [](ArchiveWriter& w, const AppearanceRecord& r, int) { w.f32(r.colorMix); }},
    {4288, kNoVersion,
     [](ArchiveWriter& w, const AppearanceRecord& r, int) {
         w.f32(r.origAmbient).f32(r.origDiffuse).f32(r.origSpecular).i32(r.illumShaderType);
     }},
    {4453, kNoVersion,
     [](ArchiveWriter& w, const AppearanceRecord& r, int) {
         // The whole block belongs to one version, so it is a single row. Its two strings vary in
         // length, which means later fields have no fixed offset: the default fileName has 16
         // characters and takes 3 + 1 + 32 = 36 bytes.
         w.f32(r.axisDirection1).f32(r.axisDirection2);
         w.wstr(r.fileName);
         w.u32(r.specularColor);
         w.f32(r.roughness).f32(r.indexOfRefraction);
         w.wstr(r.bumpTextureFileName);
         w.f32(r.bumpStrength).f32(r.displacementDistance).f32(r.luminousIntensity);
         w.u32(r.flags);
     }},
    {4474, kNoVersion,
     [](ArchiveWriter& w, const AppearanceRecord& r, int) {
         // A block of fixed size, 40 bytes: a float and an integer, two directions of 12 bytes,
         // and the translation.
         w.f32(r.refractionRoughness).i32(r.surfaceFinishShaderType);
         floats3(w, r.appearanceUDir);
         floats3(w, r.appearanceVDir);
         w.f32(r.appearanceTransX).f32(r.appearanceTransY);
     }},
    {4511, kNoVersion, [](ArchiveWriter& w, const AppearanceRecord& r, int) { w.f32(r.knurlHeightCap).f32(r.knurlAngle); }},
    {4525, kNoVersion, [](ArchiveWriter& w, const AppearanceRecord& r, int) { w.f32(r.dimpleSize); }},
    {5142, kNoVersion, [](ArchiveWriter& w, const AppearanceRecord& r, int) { w.f32(r.defaultWidth).f32(r.defaultHeight); }},
    {5154, kNoVersion, [](ArchiveWriter& w, const AppearanceRecord& r, int) { w.wstr(r.lxpFileName); }},
    {5219, kNoVersion, [](ArchiveWriter& w, const AppearanceRecord& r, int) { w.f32(r.decorativeFilletRadius); }},
};

// A material, read in place by its owner.
constexpr RecordRow<MaterialRecord> kMaterialRows[] = {
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const MaterialRecord& r, int) { w.wstr(r.userName).wstr(r.idName); }},
    {kAnyVersion, kNoVersion,
     [](ArchiveWriter& w, const MaterialRecord& r, int) { w.f64(r.ambient).f64(r.diffuse).f64(r.specular).f64(r.shininess); }},
    {371, kNoVersion, [](ArchiveWriter& w, const MaterialRecord& r, int) { w.f64(r.transparency).f64(r.emission); }},
    {2360, kNoVersion,
     [](ArchiveWriter& w, const MaterialRecord& r, int v) {
         // The flag is written even when it is 0, because it is what announces whether a texture
         // follows.
         w.i32(r.textureFlag);
         // The texture needs the material's version for its own rows: at 3869 it ends with
         // ignoreColorMaterial, while at 3870 it gains the 16 bytes of transX and transY.
         if (r.textureFlag != 0) writeTexture(w, r.texture, v);
     }},
    {2389, kNoVersion,
     [](ArchiveWriter& w, const MaterialRecord& r, int) {
         // Five integers without a count, 20 bytes in all; resizing the array would shift
         // everything written after it.
         for (std::int32_t s : r.switches) w.i32(s);
     }},
    {2566, kNoVersion, [](ArchiveWriter& w, const MaterialRecord& r, int) { w.wstr(r.classification); }},
    {3508, kNoVersion, [](ArchiveWriter& w, const MaterialRecord& r, int) { w.i32(r.useNewShaders); }},
    {3870, kNoVersion,
     [](ArchiveWriter& w, const MaterialRecord& r, int v) {
         // This row begins at 3870, so an older material has neither the flag nor the appearance,
         // whatever the record holds.
         w.i32(r.appearanceFlag);
         // The appearance applies its own ranges to the same version: a material at 4300 carries
         // an appearance that stops after illumShaderType, as the next row starts at 4453.
         if (r.appearanceFlag != 0) writeAppearance(w, r.appearance, v);
     }},
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const MaterialRecord& r, int) { writeUserValues(w, r.userValues); }},
};

// Visual properties: the three colours each from a version of its own, in
// this order whatever the versions.
constexpr RecordRow<VisualRecord> kVisualRows[] = {
    {145, kNoVersion, [](ArchiveWriter& w, const VisualRecord& r, int) { w.u32(r.faceColor); }},
    {212, kNoVersion, [](ArchiveWriter& w, const VisualRecord& r, int) { w.u32(r.wireColor); }},
    {173, kNoVersion, [](ArchiveWriter& w, const VisualRecord& r, int) { w.u32(r.hlrColor); }},
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const VisualRecord& r, int v) { writeMaterial(w, r.material, v); }},
    {2860, kNoVersion, [](ArchiveWriter& w, const VisualRecord& r, int) { w.wstr(r.text1).i32(r.validOnlyForAddin); }},
    {2900, kNoVersion, [](ArchiveWriter& w, const VisualRecord& r, int) { w.i32(r.useInLWRendering); }},
    {2902, kNoVersion, [](ArchiveWriter& w, const VisualRecord& r, int) { w.wstr(r.text2); }},
    {3506, kNoVersion, [](ArchiveWriter& w, const VisualRecord& r, int) { w.i32(r.value1); }},
    {3669, 4178, [](ArchiveWriter& w, const VisualRecord& r, int) { w.i32(r.droppedValue); }},
    {4178, kNoVersion, [](ArchiveWriter& w, const VisualRecord& r, int) { w.i32(r.value2); }},
    {5196, kNoVersion, [](ArchiveWriter& w, const VisualRecord& r, int) { w.i32(r.value3); }},
};

// A decal, read in place by its owner.
constexpr RecordRow<DecalRecord> kDecalRows[] = {
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const DecalRecord& r, int) { w.u8(r.textureMappingMode); }},
    {kAnyVersion, kNoVersion,
     [](ArchiveWriter& w, const DecalRecord& r, int) {
         floats3(w, r.uDir);
         floats3(w, r.vDir);
         floats3(w, r.center);
     }},
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const DecalRecord& r, int) { w.f32(r.faceWidth); }},
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const DecalRecord& r, int) { w.wstr(r.maskFileName); }},
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const DecalRecord& r, int) { w.u8(r.maskType); }},
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const DecalRecord& r, int) { w.i32(r.maskInvert); }},
    {kAnyVersion, kNoVersion,
     [](ArchiveWriter& w, const DecalRecord& r, int) {
         // The count is a full 32-bit integer, and an empty mask leaves just that zero. The
         // default mask gives 02 00 00 00, FF 00 00 00, 00 FF 00 00.
         w.i32(static_cast<std::int32_t>(r.colorMask.size()));
         for (std::uint32_t c : r.colorMask) w.u32(c);
     }},
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const DecalRecord& r, int v) { writeTexture(w, r.texture, v); }},
    {kAnyVersion, kNoVersion, [](ArchiveWriter& w, const DecalRecord& r, int v) { writeMaterial(w, r.material, v); }},
    {kAnyVersion, kNoVersion,
     [](ArchiveWriter& w, const DecalRecord& r, int v) {
         // Count first, then the faces back to back. A face takes 16 bytes below version 4828 and
         // 32 from it on, so the two default faces with their count take 36 or 68 bytes.
         w.i32(static_cast<std::int32_t>(r.faces.size()));
         for (const DecalFaceRecord& f : r.faces) {
             w.u32(f.faceId).f32(f.params[0]).f32(f.params[1]).f32(f.params[2]);
             // The version is tested here and not by a separate row because the added fields sit
             // inside each face; a row of its own would put them after the last face.
             if (v >= 4828) w.f32(f.params[3]).f32(f.params[4]).f32(f.params[5]).i32(f.intParam);
         }
     }},
    {4504, kNoVersion, [](ArchiveWriter& w, const DecalRecord& r, int) { w.i32(r.useUnderlyingAppearance); }},
    {4540, kNoVersion, [](ArchiveWriter& w, const DecalRecord& r, int) { w.i32(r.origDecalId); }},
    {7103, kNoVersion, [](ArchiveWriter& w, const DecalRecord& r, int) { w.f32(r.mirrorOffsetX).f32(r.mirrorOffsetY); }},
};

}  // namespace

// The tables above already call these functions through their header declarations, which lets a
// table use an encoder defined further down.
void writeTexture(ArchiveWriter& w, const TextureRecord& r, int version) { writeRows(w, kTextureRows, r, version); }

void writeAppearance(ArchiveWriter& w, const AppearanceRecord& r, int version) {
    writeRows(w, kAppearanceRows, r, version);
}

void writeUserValues(ArchiveWriter& w, const std::vector<UserValueRecord>& values) {
    // Written as a plain 32-bit number, not in the shorter form that ArchiveWriter::count has for
    // small values. An empty list is four zero bytes.
    w.u32(static_cast<std::uint32_t>(values.size()));
    for (const UserValueRecord& v : values) {
        w.u32(v.type);
        // The type decides the payload, and a type other than 0, 1 or 2 has none. The default list
        // therefore takes 4 bytes for the count, then 8, 8, 30 and 4 bytes, the last being type 7
        // on its own.
        if (v.type == 0 || v.type == 1)
            w.u32(v.number);
        else if (v.type == 2)
            w.wstr(v.text);
    }
}

// Writes the bare fields with no class tag, as the visual and decal tables need when they embed a
// material.
void writeMaterial(ArchiveWriter& w, const MaterialRecord& r, int version) { writeRows(w, kMaterialRows, r, version); }

// Version 200 shows the colour rows at work: the face and HLR colours are written and the wire
// colour, which starts at 212, is left out. droppedValue and value2 meet at 4178 without
// overlapping, so a file holds at most one of them.
void writeVisual(ArchiveWriter& w, const VisualRecord& r, int version) { writeRows(w, kVisualRows, r, version); }

std::uint32_t writeVisualObject(ArchiveWriter& w, const VisualRecord& r, int version) {
    // The tag must precede the fields. On a new writer the class takes index 1 and the object 2,
    // so 2 is returned; a second call returns 3.
    const std::uint32_t index = w.object("moVisualProperties_c", 1);
    writeVisual(w, r, version);
    return index;
}

// Like a material, a decal gets no class tag here; whatever introduces it is for the caller to
// write first.
void writeDecal(ArchiveWriter& w, const DecalRecord& r, int version) { writeRows(w, kDecalRows, r, version); }

}  // namespace qmdl::test
