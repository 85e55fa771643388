// qmdl-info: the command-line host. Opens the document it is given through
// the reader API and prints the result, the document's kind, name and
// versions, its save history and what its display lists hold; without an
// argument (or with --version) it prints the library's version and the
// newest document version that it reads. It is built against the installed
// headers only, as any host is. Exit status: 0 when the document was read
// (result 0), 1 for any other result, 2 for a wrong command line; why a
// document was not read goes to standard error.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <qmdlreader/api/body_tessellation.h>
#include <qmdlreader/api/component.h>
#include <qmdlreader/api/component_tree.h>
#include <qmdlreader/api/drawing.h>
#include <qmdlreader/api/edge_tessellation.h>
#include <qmdlreader/api/face_tessellation.h>
#include <qmdlreader/api/part.h>
#include <qmdlreader/api/part_tessellation.h>
#include <qmdlreader/api/reader.h>
#include <qmdlreader/api/visual_properties.h>
#include <qmdlreader/display/buckets/bucket.h>
#include <qmdlreader/display/items/dyn_list.h>
#include <qmdlreader/display/assembly/view_bucket.h>
#include <qmdlreader/document/assm_display_lists.h>
#include <qmdlreader/document/disp_lists_doc.h>
#include <qmdlreader/document/drwg_display_lists.h>
#include <qmdlreader/document/part_display_lists.h>
#include <qmdlreader/document/version_history.h>

namespace {

// The switch has no default, so a value outside the listed codes falls through to "unknown". The
// results are string literals, which callers can keep or print without freeing.
const char* ResultName(qmdl::QMXDLReader_FileLoadResult result) {
    switch (result) {
        case qmdl::QMXDLReader_FileLoad_OK: return "QMXDLReader_FileLoad_OK";
        case qmdl::QMXDLReader_FileLoad_VersionTooOld: return "QMXDLReader_FileLoad_VersionTooOld";
        case qmdl::QMXDLReader_FileLoad_FutureVersionRefused: return "QMXDLReader_FileLoad_FutureVersionRefused";
        case qmdl::QMXDLReader_FileLoad_CannotOpenStorage: return "QMXDLReader_FileLoad_CannotOpenStorage";
        case qmdl::QMXDLReader_FileLoad_UnknownDocumentType: return "QMXDLReader_FileLoad_UnknownDocumentType";
        case qmdl::QMXDLReader_FileLoad_NoDisplayLists: return "QMXDLReader_FileLoad_NoDisplayLists";
        case qmdl::QMXDLReader_FileLoad_ReadError: return "QMXDLReader_FileLoad_ReadError";
        case qmdl::QMXDLReader_FileLoad_EmptyDocument: return "QMXDLReader_FileLoad_EmptyDocument";
    }
    return "unknown";
}

// The three questions are asked in this order and the first yes decides; "none" is for a document
// that answers no to all of them.
const char* Kind(qmdl::QMXIDLDocument& document) {
    if (document.IsPart()) return "part";
    if (document.IsAssembly()) return "assembly";
    if (document.IsDrawing()) return "drawing";
    return "none";
}

// A time value of the file as UTC.
void PrintTime(qmdl::LONGLONG seconds) {
    // Prints no newline, so the caller can go on with the same line.
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    // Stands as the answer when gmtime_r fails, which it does when the year does not fit the tm
    // structure. The 32 bytes hold the 23 characters of a four-digit year's time and the
    // terminating null, with room for a year of ten digits and a sign.
    char text[32] = "?";
    if (gmtime_r(&t, &utc)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    std::printf("%s", text);
}

void PrintHistory(const qmdl::moVersionHistory_c* history) {
    // PrintDocument passes on whatever the document gives, so a missing history is a normal case
    // here and still gets its line.
    if (!history) {
        std::printf("save history: none\n");
        return;
    }
    std::printf("save history: %d saves, history code %u\n", history->getNumStates(),
                static_cast<unsigned>(history->getHistoryCode()));
    // States are indexed from 0 but shown from 1: getState(0) is printed as "save 1".
    for (int i = 0; i < history->getNumStates(); ++i) {
        const qmdl::moVersionState_c* state = history->getState(i);
        std::printf("  save %d: version %d, ", i + 1, state->getVersion());
        PrintTime(state->getStamp().getTime().GetTime());
        // Date codes are YYYYDDD: the year and the day of the year.
        const int code = state->getCurrentDateCode();
        // 2019045 gives year 2019045 / 1000 = 2019 and day 2019045 % 1000 = 45, which is 14
        // February. A negative code is left out, since both division and remainder would print
        // negative numbers.
        if (code >= 0) std::printf(", date code %d (year %d, day %d)", code, code / 1000, code % 1000);
        std::printf("\n");
    }
}

// The name is printed as it stands, so it can carry a separator too: PrintBox passes ", high" to
// join the second point to the first. No newline follows.
void PrintPoint(const char* name, const qmdl::mgPoint_c& p) {
    std::printf("%s (%g, %g, %g)", name, p.x(), p.y(), p.z());
}

void PrintBox(const qmdl::mgBBox_c& box) {
    std::printf("box: ");
    PrintPoint("low", box.low());
    PrintPoint(", high", box.high());
    std::printf("\n");
}

// What a part's tessellation holds, added up.
struct Totals {
    // All counts start at zero, so a fresh Totals is the neutral start of a sum. Closed edges have
    // no field; PrintTotals derives them as edges less openEdges.
    int bodies = 0, faces = 0, strips = 0, edges = 0, openEdges = 0;
    long long vertices = 0, triangles = 0;

    // Must name every field: one that is left out here would be right in the lines of the single
    // bodies but stay zero in the part's total.
    void add(const Totals& t) {
        bodies += t.bodies;
        faces += t.faces;
        strips += t.strips;
        edges += t.edges;
        openEdges += t.openEdges;
        vertices += t.vertices;
        triangles += t.triangles;
    }
};

Totals BodyTotals(qmdl::QMXIDLBodyTessellation& body) {
    Totals t;
    // One body counts itself, so that adding up the bodies' totals in PrintPart also yields the
    // number of bodies.
    t.bodies = 1;
    t.faces = body.GetFaceCount();
    for (int i = 0; i < t.faces; ++i) {
        qmdl::QMXIDLFaceTessellation* face = body.GetFace(i);
        const int strips = face->GetStripCount();
        const int* lengths = face->GetStripLengths();
        t.strips += strips;
        t.vertices += face->GetVertexCount();
        // A triangle strip of n vertices makes n - 2 triangles, as each vertex after the second
        // closes one more: strips of 5 and 4 vertices give 3 + 2 = 5. A strip of fewer than three
        // vertices adds 0 instead of a negative number. With no strips, the lengths pointer is not
        // touched.
        for (int s = 0; s < strips; ++s) t.triangles += lengths[s] > 2 ? lengths[s] - 2 : 0;
    }
    t.edges = body.GetEdgeCount();
    // An edge without a second face bounds the surface on one side only and counts as open; the
    // others count as closed.
    for (int i = 0; i < t.edges; ++i)
        if (!body.GetEdge(i)->GetFace2()) ++t.openEdges;
    return t;
}

// Leaves out the number of bodies and the newline: PrintPart writes the body label before it, and
// a colour or the line end after it.
void PrintTotals(const Totals& t) {
    std::printf("faces %d, strips %d, vertices %lld, triangles %lld, edges %d (open %d, closed %d)", t.faces,
                t.strips, t.vertices, t.triangles, t.edges, t.openEdges, t.edges - t.openEdges);
}

void PrintColour(qmdl::QMXIDLVisualProperties* properties) {
    if (!properties) {
        std::printf("colour none");
        return;
    }
    const qmdl::QMXDLAPIColor c = properties->GetColor();
    // Each channel takes two hexadecimal digits with a leading zero, so red 255, green 128, blue 0
    // prints as #FF8000. The casts match the unsigned argument that %X expects.
    std::printf("colour #%02X%02X%02X", static_cast<unsigned>(c.red), static_cast<unsigned>(c.green),
                static_cast<unsigned>(c.blue));
}

// The part's bodies one by one, then the part's totals; indent before each
// line.
Totals PrintPart(qmdl::QMXIDLPart& part, const char* indent, int uses = 0) {
    // printf does not convert its variable arguments to what the format asks for, so the name is
    // cast to the character pointer that %s reads.
    std::printf("%spart \"%s\"", indent, static_cast<const char*>(part.GetName()));
    // Only PrintAssembly passes a count. The default 0 means the part is a document or a drawing's
    // model by itself, and the remark is left out.
    if (uses > 0) std::printf(" (shown by %d component%s)", uses, uses == 1 ? "" : "s");
    std::printf(": ");
    PrintColour(part.GetVisualProperties(part.GetTessDataValue()));
    std::printf("\n");
    Totals total;
    qmdl::QMXIDLPartTessellation* tess = part.GetTessellation();
    // A part without a tessellation is treated as one with no bodies: the loop does not run, tess
    // is not used, and the totals line still appears with zeros.
    const int bodies = tess ? tess->GetBodyCount() : 0;
    for (int b = 0; b < bodies; ++b) {
        qmdl::QMXIDLBodyTessellation* body = tess->GetBody(b);
        const Totals t = BodyTotals(*body);
        std::printf("%s  body %d: ", indent, b + 1);
        PrintTotals(t);
        std::printf(", ");
        PrintColour(body->GetVisualProperties(part.GetTessDataValue()));
        std::printf("\n");
        total.add(t);
    }
    std::printf("%s  bodies %d: ", indent, total.bodies);
    PrintTotals(total);
    std::printf("\n");
    return total;
}

// The components indented under their parents, then each distinct part (by
// name) once with its totals. The tree comes from a file: it is walked
// without recursion.
void PrintAssembly(qmdl::QMXIDLComponentTree& tree) {
    // The components to start from, in the order they are to be printed.
    std::vector<qmdl::QMXIDLComponent*> tops;
    // The concrete tree can hold several roots, while the interface hands out a single one;
    // another implementation of the interface falls back to that one.
    if (auto* impl = dynamic_cast<qmdl::QMXDLComponentTree*>(&tree)) {
        // Roots that have a parent are skipped, because the walk reaches them as children and
        // would otherwise print them twice. Null entries are skipped too.
        for (qmdl::QMXDLComponent* c : impl->getRoots())
            if (c && !c->GetParent()) tops.push_back(c);
    } else if (qmdl::QMXIDLComponent* root = tree.GetRootComponent()) {
        tops.push_back(root);
    }
    std::printf("components:\n");
    std::vector<std::pair<qmdl::QMXIDLComponent*, int>> todo;
    // The list is used as a stack, taken from the back, so entries are pushed in reverse to come
    // out in their own order. For tops A, B the stack is B, A and A is printed first, followed by
    // everything under it before B. Children are pushed backwards for the same reason.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) todo.emplace_back(*it, 1);
    // Being ordered maps, both keep the part names sorted, so the summaries come out by name and
    // not in tree order.
    std::map<std::string, qmdl::QMXIDLPart*> parts;
    std::map<std::string, int> uses;
    while (!todo.empty()) {
        // Copies the pair; a reference would dangle after the pop_back that follows.
        const auto [c, depth] = todo.back();
        todo.pop_back();
        float m[16];
        c->GetTransform(m, true);
        // The width argument pads an empty string, giving two spaces for each level: depth 3
        // indents by 6. Elements 12 to 14 of the matrix are its translation.
        std::printf("%*s%s (configuration \"%s\", translation (%g, %g, %g) mm)\n", 2 * depth, "",
                    static_cast<const char*>(c->GetName()), static_cast<const char*>(c->GetConfigurationName()),
                    m[12], m[13], m[14]);
        if (qmdl::QMXIDLPart* part = c->GetPart()) {
            const std::string name = static_cast<const char*>(part->GetName());
            // emplace keeps the first part stored under a name. A later component with a part of
            // the same name only raises the use count, so two components showing "bolt" give one
            // summary marked "shown by 2 components".
            parts.emplace(name, part);
            ++uses[name];
        }
        // A null entry of the array or of a children list shows nothing.
        for (int i = c->GetChildCount() - 1; i >= 0; --i)
            if (qmdl::QMXIDLComponent* child = c->GetChild(i)) todo.emplace_back(child, depth + 1);
    }
    std::printf("distinct parts: %zu\n", parts.size());
    // Both maps are filled together, so each name found in parts has a count of at least 1 in
    // uses.
    for (const auto& [name, part] : parts) PrintPart(*part, "  ", uses[name]);
}

// A missing view bucket, or one without an inner bucket, counts as 0 items, so callers can pass
// the pointer unchecked.
int ItemCount(const qmdl::uiViewBucket_c* bucket) {
    return bucket && bucket->getBucket() ? bucket->getBucket()->getItems().GetCount() : 0;
}

// The sheets (the active one marked), the views, then each referenced model
// as the part and assembly summaries print it.
void PrintDrawing(qmdl::QMXIDLDrawing& drawing) {
    const qmdl::CDrwgDisplayLists* lists = drawing.GetDrawingDisplayLists();
    std::printf("sheets: %d (active %d)\n", drawing.GetSheetCount(), drawing.GetActiveSheetIndex());
    // Without display lists the sheet and view details are left out, but the models below are
    // still printed, as they come from the drawing interface.
    if (lists) {
        for (int i = 0; i < lists->getNumSheets(); ++i) {
            const qmdl::CDrwgDisplayLists::Sheet& sheet = *lists->getSheet(i);
            // The temporary UTF-8 string lives until the end of this statement, long enough for
            // printf to read it.
            std::printf("  sheet %d \"%s\": %d items\n", i + 1, sheet.name.ToUtf8().c_str(), ItemCount(sheet.bucket.get()));
        }
        std::printf("views: %d\n", lists->getNumViews());
        for (int i = 0; i < lists->getNumViews(); ++i) {
            const qmdl::CDrwgDisplayLists::uiView_c& view = *lists->getView(i);
            int polylines = 0;
            // A view without a bucket keeps 0 polylines. The lists are numbered from 1 up to and
            // including kListCount, not from 0.
            if (const qmdl::uiViewBucket_c* bucket = view.getBucket())
                for (int list = 1; list <= qmdl::gcBucket_c::kListCount; ++list)
                    polylines += bucket->getBucket()->getList(list).Count();
            std::printf("  view %d: %d polylines, %d items%s\n", i + 1, polylines, ItemCount(view.getBucket()),
                        view.getPerspectiveScale() > 0 ? ", perspective" : "");
        }
    }
    std::printf("models: %d\n", drawing.GetModelCount());
    for (int i = 0; i < drawing.GetModelCount(); ++i) {
        qmdl::QMXIDLComponentTree* tree = drawing.GetModel(i);
        // A model tree that has a part of its own is a part; without one it is taken for an
        // assembly and its components are walked.
        std::printf("model %d: %s\n", i + 1, tree->GetPart() ? "part" : "assembly");
        if (qmdl::QMXIDLPart* part = tree->GetPart()) PrintPart(*part, "  ");
        else PrintAssembly(*tree);
    }
}

void PrintCamera(qmdl::QMXIDLDocument& document) {
    const qmdl::QMXDLAPICamera* camera = document.GetCamera();
    if (!camera) {
        std::printf("camera: none\n");
        return;
    }
    std::printf("camera: position (%g, %g, %g), target (%g, %g, %g), up (%g, %g, %g), width %g, height %g\n",
                camera->Position.x, camera->Position.y, camera->Position.z, camera->Target.x, camera->Target.y,
                camera->Target.z, camera->UpVec.x, camera->UpVec.y, camera->UpVec.z, camera->Width, camera->Height);
}

void PrintDocument(qmdl::QMXIDLDocument& document) {
    std::printf("kind: %s\n", Kind(document));
    std::printf("name: %s\n", static_cast<const char*>(document.GetName()));
    std::printf("file version: %u\n", static_cast<unsigned>(document.GetVersion()));
    // What follows is not offered by the document interface, so the concrete class is needed.
    const auto* opened = dynamic_cast<qmdl::QMXDLDocument*>(&document);
    const qmdl::CDispListsDoc* doc = opened ? opened->getDispListsDoc() : nullptr;
    // Ends the whole report, not just the version lines: components, drawing and camera are then
    // not printed either.
    if (!doc) return;
    std::printf("display-list version: %u\n", static_cast<unsigned>(doc->getDLVersion()));
    PrintHistory(doc->getVersionHistory());
    if (const qmdl::CPartDisplayLists* part = doc->getPartDisplayLists()) PrintBox(part->getBBox());
    if (const qmdl::CAssmDisplayLists* assembly = doc->getAssyDisplayLists()) PrintBox(assembly->getBBox());
    std::printf("pictures: %zu\n", doc->getSketchBitmaps().size());
    if (qmdl::QMXIDLComponentTree* tree = document.GetComponentTree()) {
        if (qmdl::QMXIDLPart* part = tree->GetPart()) PrintPart(*part, "");
        // For a part document the tree has already been shown through its part, so the component
        // walk is kept for assemblies.
        if (document.IsAssembly()) PrintAssembly(*tree);
    }
    if (qmdl::QMXIDLDrawing* drawing = document.GetDrawing()) PrintDrawing(*drawing);
    PrintCamera(document);
}

// What went wrong with a document that was not read: what the file system
// says of the path when that is why (missing, a directory, empty), else what
// the reader's result means.
std::string Problem(const char* path, qmdl::QMXDLReader_FileLoadResult result) {
    // The word struct is needed because the function stat has the same name.
    struct stat st {};
    // The path is looked at after the reader has failed, and errno is read before any other call
    // can change it. The file system's answers go first because they say more than the reader's
    // code: a missing file reads as the system's own message.
    if (stat(path, &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file, so no document";
    if (st.st_size == 0) return "empty file, so no document";
    switch (result) {
        // Open asks only about other results; this case falls to the general answer at the end.
        case qmdl::QMXDLReader_FileLoad_OK: break;
        case qmdl::QMXDLReader_FileLoad_VersionTooOld: return "its display lists are of a version too old to read";
        case qmdl::QMXDLReader_FileLoad_FutureVersionRefused: return "its file version is newer than this library reads";
        case qmdl::QMXDLReader_FileLoad_CannotOpenStorage: return "not a document: its storage cannot be opened";
        case qmdl::QMXDLReader_FileLoad_UnknownDocumentType: return "the file name's extension names no document kind";
        case qmdl::QMXDLReader_FileLoad_NoDisplayLists: return "the document holds no display lists";
        case qmdl::QMXDLReader_FileLoad_ReadError: return "damaged document: reading its display lists failed";
        case qmdl::QMXDLReader_FileLoad_EmptyDocument: return "the document's display lists are empty";
    }
    return "not read";
}

void PrintVersion(qmdl::QMXIDLReader& reader) {
    std::printf("QMDLReader %s\n", QMDL_VERSION_STRING);
    std::printf("newest document version read: %d\n", reader.GetLatestSupportedVersion());
}

void PrintHelp() {
    std::printf(
        "usage: qmdl-info [document]\n"
        "       qmdl-info --help | --version\n"
        "Opens a part, assembly or drawing document and prints the result of\n"
        "reading it, its versions, its save history and its display lists.\n"
        "Without a document, prints the library's version (as --version).\n"
        "Exit status: 0 when the document was read (result 0), 1 for any other\n"
        "result, 2 for a wrong command line.\n");
}

// Returns the exit status, so that callers can report and leave in one statement.
int Usage(const char* problem) {
    std::fprintf(stderr, "qmdl-info: %s\nusage: qmdl-info [--help | --version | [--] document]\n", problem);
    return 2;
}

// Returns the exit status. The report goes to standard output for any result; only a failure adds
// a line on standard error.
int Open(qmdl::QMXIDLReader& reader, const char* path) {
    qmdl::QMXIDLDocument* document = nullptr;
    const qmdl::QMXDLReader_FileLoadResult result = reader.OpenFile(qmdl::QMXDLAPIString(path), &document);
    std::printf("document: %s\n", path);
    std::printf("result: %d %s\n", static_cast<int>(result), ResultName(result));
    // Depends on the pointer and not on the result, so whatever document the reader hands out is
    // printed. Nothing here releases it; main destroys the reader only after Run has returned.
    if (document) PrintDocument(*document);
    if (result == qmdl::QMXDLReader_FileLoad_OK) return 0;
    // Standard output is buffered when it goes to a file or pipe, and standard error is not.
    // Without the flush the error line could appear ahead of the report when both go to the same
    // place.
    std::fflush(stdout);
    std::fprintf(stderr, "qmdl-info: %s: %s (result %d %s)\n", path, Problem(path, result).c_str(),
                 static_cast<int>(result), ResultName(result));
    return 1;
}

// Every path returns a status instead of calling exit, so that main gets to destroy the reader.
int Run(qmdl::QMXIDLReader& reader, int argc, char** argv) {
    // Index of the argument that names the document; argc - first is then the number of document
    // arguments.
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--") == 0) {
        // After "--" the next argument is a document even if it starts with a dash: "-- -a.kvtprt"
        // opens -a.kvtprt. A lone "-" is not an option either, and is taken as a document name.
        first = 2;
    } else if (argc > 1 && argv[1][0] == '-' && argv[1][1] != '\0') {
        // Checked before the option is looked at, so "--help x" is refused with status 2.
        if (argc > 2) return Usage("too many arguments");
        if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
            PrintHelp();
            return 0;
        }
        if (std::strcmp(argv[1], "--version") == 0) {
            PrintVersion(reader);
            return 0;
        }
        return Usage((std::string("unknown option ") + argv[1]).c_str());
    }
    if (argc - first > 1) return Usage("too many arguments");
    // Reached without arguments and also with "--" alone, where argc and first are both 2.
    if (argc == first) {
        PrintVersion(reader);
        return 0;
    }
    return Open(reader, argv[first]);
}

}  // namespace

int main(int argc, char** argv) {
    qmdl::QMXIDLReader* reader = qmdl::QMXIDLReader::CreateDLReader();
    // The status is kept in a variable because the reader must be destroyed between the run and
    // the return. The reader is created even for --help, since Run takes it by reference.
    const int status = Run(*reader, argc, argv);
    qmdl::QMXIDLReader::DestroyDLReader(reader);
    return status;
}
