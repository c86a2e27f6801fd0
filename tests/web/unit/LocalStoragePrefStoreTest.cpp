// The store on the page's storage (node's in-memory stand-in here): copying what it holds out
// and in (a replay's starting save) as the file store does, values of another kind included.
#include <emscripten/emscripten.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/prefs/PrefStore.h"

namespace sp {
namespace {

EM_JS(void, test_storage_set, (const char* key, const char* value), {
    spStorageArea().setItem(UTF8ToString(key), UTF8ToString(value));
});
EM_JS(char*, test_storage_get, (const char* key), {
    var v = spStorageArea().getItem(UTF8ToString(key));
    if (v === null) v = "";
    var n = lengthBytesUTF8(v) + 1, p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});

std::string stored(const std::string& path) {
    char* raw = test_storage_get(("sunpetal:" + path).c_str());
    std::string text(raw);
    std::free(raw);
    return text;
}

using Kind = PrefStore::Entry::Kind;

PrefStore::Entry entry(std::string key, Kind kind, int32_t number = 0, std::string text = {}) {
    PrefStore::Entry e;
    e.key = std::move(key);
    e.kind = kind;
    e.number = number;
    e.text = std::move(text);
    return e;
}

void expectEntries(const std::vector<PrefStore::Entry>& got, const std::vector<PrefStore::Entry>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(want[i].key);
        EXPECT_EQ(got[i].key, want[i].key);
        EXPECT_EQ(got[i].kind, want[i].kind);
        EXPECT_EQ(got[i].number, want[i].number);
        EXPECT_EQ(got[i].text, want[i].text);
    }
}

TEST(LocalStoragePrefStore, EntriesAreInKeyOrderWithPendingChanges) {
    PrefStore store("web-test/entries");
    store.setInt("money", 120);
    store.setString("name", "Ada");
    store.commitFrame();
    store.setInt("level", 3);  // not committed yet
    store.deleteKey("name");
    expectEntries(store.entries(), {entry("level", Kind::Int, 3), entry("money", Kind::Int, 120)});
}

TEST(LocalStoragePrefStore, SetEntriesCopiesAStoreAndSurvivesReopening) {
    const std::vector<PrefStore::Entry> save = {entry("a", Kind::Int, -7), entry("b", Kind::Text, 0, "x y"),
                                                entry("odd", Kind::Other)};
    {
        PrefStore store("web-test/copy");
        store.setInt("a", 1);  // replaced by the entry of the same key
        store.setEntries(save);
        EXPECT_EQ(store.getInt("a"), -7);
        EXPECT_EQ(store.getString("b"), "x y");
        EXPECT_TRUE(store.hasKey("odd"));
        EXPECT_EQ(store.getInt("odd", 5), 5);
        EXPECT_EQ(store.getString("odd", "f"), "f");
        store.commitFrame();
    }
    PrefStore again("web-test/copy");
    expectEntries(again.entries(), save);
}

TEST(LocalStoragePrefStore, AValueOfAnotherKindIsKeptAsFound) {
    // Not a 32-bit integer, not a text: the key exists, reads as the fallback, and a later write
    // of the store leaves the value as it was.
    test_storage_set("sunpetal:web-test/odd",
                     R"({"format":1,"ints":{"big":4294967296,"half":1.5,"n":4},"texts":{"list":[1,2],"t":"v"}})");
    {
        PrefStore store("web-test/odd");
        EXPECT_TRUE(store.movedAsidePath().empty());
        expectEntries(store.entries(), {entry("big", Kind::Other), entry("half", Kind::Other),
                                        entry("list", Kind::Other), entry("n", Kind::Int, 4),
                                        entry("t", Kind::Text, 0, "v")});
        EXPECT_EQ(store.getInt("big", -1), -1);
        store.setInt("n", 5);
        store.commitFrame();
    }
    EXPECT_EQ(stored("web-test/odd"),
              R"({"format":1,"ints":{"big":4294967296,"half":1.5,"n":5},"texts":{"list":[1,2],"t":"v"}})");
}

}  // namespace
}  // namespace sp
