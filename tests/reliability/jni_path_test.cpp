// Every built library's export, called through a fake JNI environment: the
// results of the core, and every pinned string released once, in order, on
// every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "cases.hpp"
#include "fake_jni.hpp"
#include "frame/jni_frame.hpp"
#include "support/kernel_registry.hpp"

namespace pv::reliability {
namespace {

constexpr std::ptrdiff_t kCopiedChars = PinnedStrings<4>::kCopiedChars;

const KernelEntry* registry_entry(const std::string& tag) {
  for (const KernelEntry& k : kKernels) {
    if (tag == k.tag) return &k;
  }
  return nullptr;
}

// The first `width` characters of every line of `text`.
std::vector<std::string> line_prefixes(const std::string& text, std::size_t width) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, std::min(width, end - at)));
    at = end + 1;
  }
  return out;
}

TEST(Libraries, TheRegistryAndTheBuildListTheSameKernels) {
  std::vector<std::string> registry, built;
  for (const KernelEntry& k : kKernels) registry.push_back(k.tag);
  for (const LibraryInfo& l : kLibraries) built.push_back(l.tag);
  EXPECT_EQ(registry, built);
}

class JniPath : public testing::TestWithParam<LibraryInfo> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.error().empty()) << library_.error();
    ASSERT_NE(kernel_, nullptr) << "no registry entry for " << GetParam().tag;
  }

  Library library_{GetParam().tag, GetParam().path, GetParam().symbol};
  const KernelEntry* kernel_ = registry_entry(GetParam().tag);
  FakeJni jni_;
};

TEST_P(JniPath, EveryCaseGivesTheCoreResultAndReleasesEveryPinInOrder) {
  for (const Case& c : cases(kernel_->strings)) {
    SCOPED_TRACE(c.name);
    CallStrings strings(c.text);
    jni_.reset();
    testing::internal::CaptureStdout();
    const Count viaJni = library_.call(jni_.env(), strings.refs, c.cap, c.precision);
    const Count viaCore = kernel_->run(c.text.data(), c.cap, c.precision);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();

    if (c.expected == kSomeCount) {
      EXPECT_GE(viaJni, 0);
      EXPECT_LE(viaJni, c.cap);
    } else {
      EXPECT_EQ(viaJni, c.expected);
    }
    EXPECT_EQ(viaJni, viaCore);
    // One line from the export and one from the core on the error path,
    // nothing otherwise.
    const std::vector<std::string> expectedLines =
        viaJni == kError && c.cap != kError ? std::vector<std::string>(2, "Caught an error: ")
                                            : std::vector<std::string>{};
    EXPECT_EQ(line_prefixes(out, 17), expectedLines) << out;

    EXPECT_EQ(jni_.outstanding(), 0u);
    EXPECT_EQ(jni_.released(), jni_.pinned());
    EXPECT_EQ(jni_.faults(), std::vector<std::string>{});
    // Short strings are copied, long ones pinned; nothing is read past a null reference.
    std::vector<jstring> expectedPins, expectedCopies;
    for (std::size_t i = 0; i < strings.refs.size() && strings.refs[i] != nullptr; ++i) {
      const std::string& utf = strings.storage[i].utf;
      const bool pinned = std::count_if(utf.begin(), utf.end(), [](unsigned char ch) {
                            return (ch & 0xC0) != 0x80;
                          }) > kCopiedChars;
      (pinned ? expectedPins : expectedCopies).push_back(strings.refs[i]);
    }
    EXPECT_EQ(jni_.pinned(), expectedPins);
    EXPECT_EQ(jni_.copied(), expectedCopies);
  }
}

TEST_P(JniPath, AFailedPinReleasesOnlyWhatWasPinnedAndTheNextCallWorks) {
  const Padded text(point(kernel_->strings, {"0.1"}, {"-0.5", "0.5"}, {"0.1"}));
  CallStrings strings(text.text);
  const Count expected = kernel_->run(text.text.data(), 100, 80);
  for (std::size_t failing = 0; failing < kernel_->strings; ++failing) {
    SCOPED_TRACE(failing);
    jni_.reset();
    jni_.fail_pin(static_cast<int>(failing));
    testing::internal::CaptureStdout();
    // Any JNI function besides the four string calls is a null slot:
    // calling one crashes here.
    EXPECT_EQ(library_.call(jni_.env(), strings.refs, 100, 80), kError);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Caught an error: ", 0), 0u) << out;
    EXPECT_EQ(jni_.pinned().size(), failing);
    EXPECT_EQ(jni_.released(), jni_.pinned());
    EXPECT_EQ(jni_.outstanding(), 0u);

    jni_.reset();
    jni_.fail_pin(-1);
    EXPECT_EQ(library_.call(jni_.env(), strings.refs, 100, 80), expected);
    EXPECT_EQ(jni_.released().size(), kernel_->strings);
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, JniPath, testing::ValuesIn(kLibraries),
                         [](const auto& info) { return std::string(info.param.tag); });

}  // namespace

// Names the library in test listings instead of dumping its bytes.
void PrintTo(const LibraryInfo& info, std::ostream* os) { *os << info.tag; }

}  // namespace pv::reliability
