/*
 * Copies a constant list of names into a process-wide map once, and answers lookups from it
 * without a lock. The first manager constructed triggers the copy through a local static, and a
 * flag published after the last row tells readers that the map may be read. From then on the map
 * is not changed, so threads can search it at once. Until then each lookup behaves as if no name
 * were known.
 */
#include "storage/streams_manager.h"

#include <atomic>
#include <map>

#include "platform/library_global.h"

namespace qmdl {

namespace {

// The constant form of an entry: pointers to literals, so that kRows is a compile-time constant
// and CString objects are made only by Fill.
struct Row {
    const char16_t* name;
    const char16_t* description;
    int critical;
};

// Serves both as the description of some listed rows and as the answer for a name that is not
// listed. "History" is known and has this text, so only isKnown tells the two cases apart.
constexpr const char16_t* kUnknown = u"Unknown Varnok Data Stream";

// In fill order; a name already present keeps its first row.
constexpr Row kRows[] = {
    {u"config-0", u"", 1},
    {u"OleItems", u"Embedded OLE Items", 0},
    {u"Printing", u"Print preferences and information", 0},
    {u"Definition", u"", 1},
    {u"Config-0-LWDATA", u"Lightweight Model Data", 0},
    {u"DisplayLists__ZLB", u"View Only Display Data", 0},
    {u"DisplayLists", u"View Only Display Data", 0},
    {u"Config-0-Partition", u"Geometry", 1},
    {u"Config-0-GhostPartition", u"Geometry", 0},
    {u"Config-0-ResolvedFeatures", u"part/assembly, holds the feature list(excluding component list)", 1},
    {u"PBPDFlt", u"", 0},
    {u"Animator__ZLB", u"Holds all the motion study data related to the study type 'Animation'.", 0},
    {u"Animator", u"Holds all the motion study data related to the study type 'Animation'.", 0},
    {u"QMA_Schedules", u"", 0},
    {u"MOLDSIMVyntek", u"3rd Party: MoldSim (Disabled)", 0},
    {u"TrelQmBrowserPart", u"", 0},
    {u"QVMotionLoadMapU", u"Motion - Map for exporting Motion loads to Simulation", 0},
    {u"QV_MOTION_LOAD_1", u"Motion - Info about export of Motion loads to Simulation for that specific study.", 1},
    {u"PreviewPNG", u"File/open config and drawing thumbs", 0},
    {u"ModelStamps", u"", 0},
    {u"qmXmlContents", u"Assemblies?", 0},
    {u"Tables__ZLB", u"Drawings", 0},
    {u"Tables", u"Drawings", 0},
    {u"KeyWords__ZLB", u"Content/Search", 0},
    {u"KeyWords", u"Content/Search", 0},
    {u"VisualStates__ZLB", u"Visual State information for Parts/Assems", 0},
    {u"VisualStates", u"Visual State information for Parts/Assems", 0},
    {u"VisualStates_DisplayPane", u"Visual State information for Drawings", 0},
    {u"DLUpdateStamp", kUnknown, 0},
    {u"History", kUnknown, 0},
    {u"Biography", kUnknown, 0},
    {u"AssyVisualData", u"Assemblies", 0},
    {u"Config-0-Properties", u"", 1},
    {u"IVarnokInformation", kUnknown, 0},
    {u"QVL_MOTION_LOAD_X", u"Motion - Holds Legacy Quilvar data", 0},
    {u"Ltd_varlenPart", u"3rd Party: Varlen Custom addin", 0},
    {u"BW_ToolsPart", u"3rd Party: Bard-Wexler custom addin", 0},
    {u"TrelQmBrowserDrawing", u"3rd Party: TrelCam", 0},
    {u"GSSLMachineKit", u"3rd Party: MachineKit (dead)", 0},
    {u"MECHTOOL_NCTOOL_98", u"3rd Party: MechTool", 0},
    {u"Config0-MateList", u"assembly. Added in 2011 to hold all the mates in the assembly", 0},
    {u"Config0-Attachment", u"assembly, holds the assembly feature body info", 0},
    {u"Virtual Components", u"assembly, holds all the virtual components saved inside the assembly", 0},
    {u"ZKRTXmlContents", u"Configuration publisher, hold the xml rules", 0},
    {u"Version1Xml", u"Configuration publisher, hold the xml rules", 0},
    {u"ZKRTXmlContents", u"Configuration publisher, hold the part number informationNo", 0},
    {u"PartNumerList", u"Configuration publisher, hold the part number informationNo", 0},
    {u"qmXmlRules", u"Configuration publisher, hold the xml rules in old format", 0},
    {u"qmXmlRulesNode", u"Configuration publisher, hold the xml rules in old format", 0},
    {u"AuxiliaryHeader", kUnknown, 0},
    {u"Header2", u"LW/qmDocMgr", 0},
    {u"CMgrHdr", u"", 0},
    {u"CMgrHdr2", u"", 0},
    {u"CMgr", u"", 0},
    {u"CnfgObjs", u"", 0},
    {u"Preview", u"", 0},
    {u"BkgImage", kUnknown, 0},
    {u"TextureNameMap", kUnknown, 0},
    {u"MATERIALTREE", kUnknown, 0},
    {u"Config-XXX-Preview", kUnknown, 0},
    {u"Config-XXX-PreviewPNG", kUnknown, 0},
    {u"Config-XXX-CnfgObjs", u"", 0},
    {u"Config-XXX-Properties", u"", 1},
    {u"config-XXX", u"", 1},
    {u"Config-XXX-LWDATA", u"Lightweight Model Data", 0},
    {u"Config-XXX-Partition", u"Geometry", 1},
    {u"Config-XXX-GhostPartition", u"Geometry", 0},
    {u"Config-XXX-ResolvedFeatures", u"part/assembly, holds the feature list(excluding component list)", 1},
    {u"QmXmlBackwardComptInfo", u"Assembly will have the Backward Comptaible node information)", 1},
};

// What the map keeps for a name; the description is a CString of its own, made from the row's
// literal.
struct Entry {
    CString description;
    int critical;
};

// Made empty by the start-up unit and destroyed at unload.
constinit suLibraryGlobal<std::map<CString, Entry>> g_table;

// The map exists only between the start-up unit's build and its destruction at unload, so nothing
// may reach it outside that span.
std::map<CString, Entry>& Table() { return g_table.get(); }

// Set once the table is whole; until then lookups answer as for an empty
// table and never read it while it is being filled.
std::atomic<bool> g_filled{false};

// Answers a bool only so that it can initialise the constructor's static. If an insertion throws,
// the static stays uninitialised and the next manager constructed runs Fill again; rows already
// inserted are kept and the flag is still false.
bool Fill() {
    auto& table = Table();
    // emplace leaves an existing key alone: "ZKRTXmlContents" is listed twice and keeps the
    // description about xml rules, not the later one about part numbers. The table therefore holds
    // fewer entries than kRows has rows.
    for (const Row& row : kRows) table.emplace(CString(row.name), Entry{CString(row.description), row.critical});
    // The release store comes after the last insertion and pairs with the acquire loads in Find
    // and rowCount: a thread that sees true also sees the whole map.
    g_filled.store(true, std::memory_order_release);
    return true;
}

// The pointer leads into the map. It stays valid because nothing is inserted or erased after the
// fill, but not beyond the table's destruction.
const Entry* Find(const CString& name) {
    if (!g_filled.load(std::memory_order_acquire)) return nullptr;
    const auto& table = Table();
    const auto found = table.find(name);
    return found == table.end() ? nullptr : &found->second;
}

}  // namespace

// A local static is initialised once, and a second thread waits for it.
suStreamsMgr_c::suStreamsMgr_c() { [[maybe_unused]] static const bool filled = Fill(); }

// Answers 0 both for a listed name that is not critical and for an unlisted one. "config-0" gives
// 1, while "config-2" gives 0, since the "config-XXX" row matches only that literal text.
int suStreamsMgr_c::isCritical(const CString& name) {
    const Entry* entry = Find(name);
    return entry ? entry->critical : 0;
}

// A listed name may have an empty description, as "config-0" does; that is returned as it is and
// not replaced by the unknown text.
CString suStreamsMgr_c::description(const CString& name) {
    const Entry* entry = Find(name);
    return entry ? entry->description : CString(kUnknown);
}

int suStreamsMgr_c::isKnown(const CString& name) { return Find(name) ? 1 : 0; }

// Hands out the table as its base type, so that the start-up unit can build and destroy it without
// knowing the map or Entry.
suOrderedGlobal& suStreamsMgr_c::tableGlobal() { return g_table; }

// The flag is tested first because the map's size must not be read while another thread inserts.
int suStreamsMgr_c::rowCount() {
    return g_filled.load(std::memory_order_acquire) ? static_cast<int>(Table().size()) : 0;
}

}  // namespace qmdl
