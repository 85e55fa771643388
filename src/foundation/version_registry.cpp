/*
 * Keeps the helpers of one archive as a linked stack whose top supplies the context's version.
 * Construction pushes a helper, and destruction unlinks it from wherever it stands.
 */
#include "foundation/version_registry.h"

namespace qmdl {

void registerArchiveHelper(const CArchive* archive, moArchiveHelperObject_c* helper) {
    if (!archive || !helper) return;
    moReadContext& context = moReadContextOf(*archive);
    // Held weakly, so a helper does not keep the context alive; later uses must lock it first.
    helper->m_context = archive->m_readContext;
    helper->m_outer = context.versionHelper;
    context.versionHelper = helper;
    context.version = helper->m_version;
}

moArchiveHelperObject_c::moArchiveHelperObject_c(const CArchive* archive) : m_archive(archive) {
    registerArchiveHelper(archive, this);
}

moArchiveHelperObject_c::~moArchiveHelperObject_c() {
    const std::shared_ptr<moReadContext> context = m_context.lock();
    if (!context) return;
    if (context->versionHelper == this) {
        context->versionHelper = m_outer;
        // With 7000 outside and 5000 inside, ending the inner helper restores 7000; ending the
        // last leaves 0, which getVersion answers as 8000.
        context->version = m_outer ? m_outer->m_version : 0;
        return;
    }
    // Gone out of order: the helper that hid this one now hides what this
    // one hid.
    for (moArchiveHelperObject_c* h = context->versionHelper; h; h = h->m_outer) {
        if (h->m_outer == this) {
            h->m_outer = m_outer;
            return;
        }
    }
}

void moArchiveHelperObject_c::setVersion(int version) {
    m_version = version;
    const std::shared_ptr<moReadContext> context = m_context.lock();
    // A hidden helper only stores its version, which takes force once it is innermost again.
    if (context && context->versionHelper == this) context->version = version;
}

}  // namespace qmdl
