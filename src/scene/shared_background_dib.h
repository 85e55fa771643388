// Background pictures shared by path between scenes, counted by reference,
// and the one global map that holds them by path. Nothing in the library
// creates pictures or adds entries; scenes only hold and release them.
#pragma once

#include "platform/export.h"
#include <map>

#include "framework/cstring.h"

namespace qmdl {

class suOrderedGlobal;

class diBitmap_c;  // the picture's bitmap, opaque here

class QMDL_EXPORT qmSharedBackgroundDib_c {
public:
    qmSharedBackgroundDib_c(diBitmap_c* bitmap, const CString& path) : m_bitmap(bitmap), m_path(path) {}
    qmSharedBackgroundDib_c(const qmSharedBackgroundDib_c&) = delete;
    qmSharedBackgroundDib_c& operator=(const qmSharedBackgroundDib_c&) = delete;

    void addReference() { ++m_references; }
    // The count goes down by one; at 0 the picture is deleted.
    static void release(qmSharedBackgroundDib_c* picture);

    int references() const { return m_references; }
    diBitmap_c* bitmap() const { return m_bitmap; }
    const CString& path() const { return m_path; }

private:
    ~qmSharedBackgroundDib_c() = default;

    int m_references = 1;
    diBitmap_c* m_bitmap;
    CString m_path;
};

class QMDL_EXPORT sharedBackgroundDibMap_c {
public:
    sharedBackgroundDibMap_c() = default;
    sharedBackgroundDibMap_c(const sharedBackgroundDibMap_c&) = delete;
    sharedBackgroundDibMap_c& operator=(const sharedBackgroundDibMap_c&) = delete;
    // Releases each picture held once, then empties the map.
    virtual ~sharedBackgroundDibMap_c();

    // The one instance, built at start-up and destroyed at unloading.
    static sharedBackgroundDibMap_c& instance();
    // Its storage, which the start-up unit builds and destroys.
    QMDL_INTERNAL static suOrderedGlobal& instanceGlobal();

    std::map<CString, qmSharedBackgroundDib_c*>& pictures() { return m_pictures; }

private:
    std::map<CString, qmSharedBackgroundDib_c*> m_pictures;
};

}  // namespace qmdl
