// Libraries loaded on first use: a missing library or function is told in words that
// name it, and what loads is called through its table.
#include "services/loadlib.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

// Each pointer's signature has to match the function zlib exports, since the compiler cannot check
// a symbol looked up by name.
struct Zlib {
    const char* (*version)();
    unsigned long (*adler32)(unsigned long, const unsigned char*, unsigned);
};

// Pairs each field with its exported name; the table comes by reference so that loading fills the
// caller's own fields.
std::vector<LibraryFunction> zlibFunctions(Zlib& z) { return {{z.version, "zlibVersion"}, {z.adler32, "adler32"}}; }

TEST(LibraryOnDemand, LoadsOnceAndCallsThroughTheTable) {
    const Zlib* z = libraryOnDemand<Zlib>("libz.so.1", "", zlibFunctions, nullptr);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z, libraryOnDemand<Zlib>("libz.so.1", "", zlibFunctions, nullptr));
    EXPECT_STRNE(z->version(), "");
    const unsigned char abc[] = {'a', 'b', 'c'};
    // Worked by hand from the start value 1: the low half is 1+97+98+99 = 295 = 0x127, the high
    // half sums the running values 98+196+295 = 589 = 0x24d.
    EXPECT_EQ(z->adler32(1, abc, 3), 0x024d0127ul);
}

TEST(LibraryOnDemand, AMissingLibraryOrFunctionIsNamed) {
    struct Missing {
        const char* (*version)();
    };
    QString why;
    const Missing* m = libraryOnDemand<Missing>(
        "libzv-no-such-library.so.7", "元件(zvnone)無法載入,請安裝 zvnone: ",
        [](Missing& t) {
            return std::vector<LibraryFunction>{{t.version, "zlibVersion"}};
        },
        &why);
    EXPECT_EQ(m, nullptr);
    EXPECT_TRUE(why.startsWith(QStringLiteral("元件(zvnone)無法載入,請安裝 zvnone: "))) << why.toStdString();
    EXPECT_TRUE(why.contains("libzv-no-such-library")) << why.toStdString();

    Zlib z{};
    why.clear();
    // The library itself loads and zlibVersion exists, yet one missing name is enough to make the
    // whole call fail.
    EXPECT_FALSE(loadLibraryFunctions("libz.so.1", {{z.version, "zlibVersion"}, {z.adler32, "zv_no_such_function"}}, &why));
    EXPECT_TRUE(why.contains("zv_no_such_function")) << why.toStdString();
}

}  // namespace
}  // namespace zv
