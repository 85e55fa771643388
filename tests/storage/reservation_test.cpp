// Reservation lock files beside documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/bytes.h"
#include "platform/user_name.h"
#include "storage/file_storage.h"

namespace qmdl {
namespace {

using fixtures::Bytes;

CString U(const std::string& text) { return CString::FromUtf8(text); }

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// What the current user's reservation holds: the name with its first letter
// upper-cased, then a NUL.
std::string CurrentUserInFile() {
    // The name must fit 56 units, terminator included. When the call fails, the expected name is
    // "NONAME" instead.
    WCHAR buffer[56] = {};
    DWORD size = 56;
    std::string name = GetUserNameW(buffer, &size) ? CString(buffer).ToUtf8() : "NONAME";
    // Only an ASCII lower-case letter moves: 'b' (98) becomes 'B' (66). The first byte of a
    // multi-byte UTF-8 character lies outside a to z and stays as it is.
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 32);
    return name;
}

// The "~$" goes in after the last backslash, slash or colon, whichever comes latest, so
// "C:\\a/b\\c.prt" is cut before "c.prt". A path that ends in a separator, or an empty one, gives
// "~$" alone.
TEST(Reservation, TheLockFileSitsBesideTheDocument) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"C:\\models\\gear.kvtprt", u"C:\\models\\~$gear.kvtprt"},
        {u"/srv/models/gear.kvtprt", u"/srv/models/~$gear.kvtprt"},
        {u"C:\\a/b\\c.prt", u"C:\\a/b\\~$c.prt"},
        {u"gear.kvtprt", u"~$gear.kvtprt"},
        {u"C:gear.prt", u"C:~$gear.prt"},
        {u"models/", u"models/~$"},
        {u"", u"~$"},
    };
    for (const auto& [path, lock] : cases) EXPECT_EQ(suFileStorage::iGetReservationName(path), CString(lock));
}

class ReservationFiles : public ::testing::Test {
protected:
    std::string Document() const { return m_dir.file("gear.kvtprt"); }
    // Has to spell the name that iGetReservationName derives from Document(), because the tests
    // plant and inspect the lock file directly.
    std::string Lock() const { return m_dir.file("~$gear.kvtprt"); }
    fixtures::TempDir m_dir;
};

TEST_F(ReservationFiles, ReserveWhoIsUsingUnreserve) {
    ASSERT_EQ(suFileStorage::reserve(U(Document())), 1);
    const std::string me = CurrentUserInFile();
    Bytes expected = BytesOf(me);
    expected.push_back(0);
    EXPECT_EQ(fixtures::ReadFileBytes(Lock()), expected);
    // The starting text shows whether a call writes to the string: a lock that exists replaces it,
    // and the later call without a lock answers 0 and leaves it alone.
    CString user(u"unchanged");
    EXPECT_EQ(suFileStorage::whoIsUsing(U(Document()), &user), 1);
    EXPECT_EQ(user, U(me));
    EXPECT_EQ(suFileStorage::reserve(U(Document())), 1) << "again by the same user";
    EXPECT_EQ(suFileStorage::unreserve(U(Document())), 1);
    EXPECT_FALSE(std::filesystem::exists(Lock()));
    EXPECT_EQ(suFileStorage::whoIsUsing(U(Document()), &user), 0);
    EXPECT_EQ(user, U(me)) << "left as it was";
    // Releasing a document that nobody reserved counts as success, so a caller need not check for
    // a lock first.
    EXPECT_EQ(suFileStorage::unreserve(U(Document())), 1) << "no reservation";
}

TEST_F(ReservationFiles, UnreserveComparesNamesWithoutCase) {
    std::string shouted = CurrentUserInFile();
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (auto& ch : shouted) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    Bytes content = BytesOf(shouted);
    content.push_back(0);
    ASSERT_TRUE(fixtures::WriteFileBytes(Lock(), content));
    EXPECT_EQ(suFileStorage::unreserve(U(Document())), 1);
    EXPECT_FALSE(std::filesystem::exists(Lock()));
}

// A foreign name makes both reserve and unreserve answer 0 and leaves the file byte for byte as it
// was, while whoIsUsing still reports the owner.
TEST_F(ReservationFiles, AnotherUsersReservationStays) {
    const Bytes theirs = {'Z', 'q', 'x', 'b', 'o', 'b', 0};
    ASSERT_TRUE(fixtures::WriteFileBytes(Lock(), theirs));
    EXPECT_EQ(suFileStorage::reserve(U(Document())), 0) << "not overwritten";
    EXPECT_EQ(fixtures::ReadFileBytes(Lock()), theirs);
    CString user;
    EXPECT_EQ(suFileStorage::whoIsUsing(U(Document()), &user), 1);
    EXPECT_EQ(user, CString(u"Zqxbob"));
    EXPECT_EQ(suFileStorage::unreserve(U(Document())), 0);
    EXPECT_EQ(fixtures::ReadFileBytes(Lock()), theirs);
}

TEST_F(ReservationFiles, TheNameReadBackEndsAtTheFirstNul) {
    // Without a NUL the name is cut at 56 characters, as the 70-byte case shows. A byte above 127
    // becomes the character of the same number, 0xC4 giving U+00C4. An empty lock file still
    // answers 1, with an empty name.
    const std::pair<Bytes, std::u16string> cases[] = {
        {{'A', 'n', 0, 'n', 'a', 0}, u"An"},
        {Bytes(70, 'x'), std::u16string(56, u'x')},
        {{0xC4, 'n', 'n', 'a', 0}, u"\u00C4nna"},
        {{}, u""},
    };
    for (const auto& [content, name] : cases) {
        ASSERT_TRUE(fixtures::WriteFileBytes(Lock(), content));
        CString user;
        EXPECT_EQ(suFileStorage::whoIsUsing(U(Document()), &user), 1);
        EXPECT_EQ(user, CString(name));
    }
}

TEST_F(ReservationFiles, ReservingOverAnEmptyNameOrOwnLongerContentKeepsTheRest) {
    std::string me = CurrentUserInFile();
    Bytes own = BytesOf(me);
    own.push_back(0);
    // The content starts with the user's own name and its NUL, so it counts as this user's
    // reservation. Reserving again must not shorten the file: the four bytes of "tail" survive.
    Bytes longer = own;
    longer.insert(longer.end(), {'t', 'a', 'i', 'l'});
    ASSERT_TRUE(fixtures::WriteFileBytes(Lock(), longer));
    EXPECT_EQ(suFileStorage::reserve(U(Document())), 1);
    EXPECT_EQ(fixtures::ReadFileBytes(Lock()), longer) << "bytes beyond the name stay";

    ASSERT_TRUE(fixtures::WriteFileBytes(Lock(), Bytes{}));
    // Success here does not mean that the file was removed: the empty lock stays on disk, and the
    // next reserve fills it with the name and its NUL.
    EXPECT_EQ(suFileStorage::unreserve(U(Document())), 1) << "an empty name is no reservation";
    EXPECT_TRUE(std::filesystem::exists(Lock()));
    EXPECT_EQ(suFileStorage::reserve(U(Document())), 1);
    EXPECT_EQ(fixtures::ReadFileBytes(Lock()), own);
}

TEST_F(ReservationFiles, ALinkPlantedUnderTheLockNameIsNeverFollowed) {
    const std::string victim = m_dir.file("victim.txt");
    ASSERT_TRUE(fixtures::WriteFileBytes(victim, BytesOf("precious")));
    std::filesystem::create_symlink(victim, Lock());
    EXPECT_EQ(suFileStorage::reserve(U(Document())), 0);
    EXPECT_EQ(fixtures::ReadFileBytes(victim), BytesOf("precious"));
    CString user;
    EXPECT_EQ(suFileStorage::whoIsUsing(U(Document()), &user), 0);
    std::filesystem::remove(Lock());
    // The second link points at nothing. Opening it for creation would make the target, so the
    // check is that "dangling" does not appear. The first link has to go before this, because
    // create_symlink fails on a name that is taken.
    std::filesystem::create_symlink(m_dir.file("dangling"), Lock());
    EXPECT_EQ(suFileStorage::reserve(U(Document())), 0);
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("dangling")));
}

TEST_F(ReservationFiles, AFolderThatIsNotThereCannotBeReserved) {
    EXPECT_EQ(suFileStorage::reserve(U(m_dir.file("none/gear.kvtprt"))), 0);
    // The cast picks the overload that takes an IStorage. A null one answers 1, unlike a path
    // whose folder is missing.
    EXPECT_EQ(suFileStorage::reserve(static_cast<IStorage*>(nullptr)), 1);
}

}  // namespace
}  // namespace qmdl
