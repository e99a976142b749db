/*
 * Checks writing, reading, path tests and JSON input and output on real files in a temporary
 * folder. The writing tests share one expectation: new content goes to the file at buildTempPath
 * first and takes the target's place after everything has succeeded, so a failure leaves the old
 * target. Cases that kill the process or lower its limits run in a forked child, whose exit status
 * carries the result back. The fixture also captures the log, which tests clear between cases so
 * that an earlier message cannot satisfy a later check.
 */
#include "files/FileUtils.h"

#include "common/test_env.h"
#include "common/wx_log_capture.h"

#include <csignal>
#include <cstdlib>
#include <jansson.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The returned writer holds its own copy of the text, so it stays usable after the caller's string
// is gone. Returning true reports success.
FileUtils::Writer writes(const std::string& text) {
    return [text](FileUtils::OutStream& out) {
        out << text;
        return true;
    };
}

// Gives the permission bits including set-id and sticky. stat follows links, so a link yields the
// mode of its target, and a path that cannot be read yields 0.
unsigned modeOf(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// Runs the body in a child process and returns its exit status (or -signal).
int inChild(const std::function<int()>& body) {
    // A signal comes back as a negative number, SIGKILL as -9, and so cannot be mixed up with an
    // exit status. That status has 8 bits, so the body should return a small value that is not
    // negative.
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

class FileUtilsTest : public ::testing::Test {
protected:
    // Must stay in front of target, which is built from it: members are initialized in the order
    // of their declaration.
    katest::TempDir dir;
    katest::WxLogCapture log;
    fs::path target = dir / "project.kat";
};

TEST_F(FileUtilsTest, LineEndsBecomeCrLfAndNoneIsAdded) {
    // The text has a lone LF, a CRLF and a lone CR, and all three come out as one CRLF. The
    // existing pair is not doubled to CR CR LF, and the last line stays without an end.
    ASSERT_TRUE(FileUtils::streamOperation(target, writes("a\nb\r\nc\rd")));
    EXPECT_EQ(katest::readFile(target), "a\r\nb\r\nc\r\nd");
    ASSERT_TRUE(FileUtils::writeTextFile("x\n\ny\n", target));
    EXPECT_EQ(katest::readFile(target), "x\r\n\r\ny\r\n");
    EXPECT_FALSE(fs::exists(buildTempPath(target)));
}

TEST_F(FileUtilsTest, FailedWriterLeavesTargetUntouched) {
    katest::writeFile(target, "old content");
    // A writer that returns false has given up by itself and gets no error entry, whereas an
    // exception or a broken stream is logged. In all three cases the target keeps its content.
    struct Case {
        const char* name;
        FileUtils::Writer writer;
        const char* logged; // nullptr: no error entry
    } cases[] = {
        {"returns false",
         [](FileUtils::OutStream& out) {
             out << "partial";
             return false;
         },
         nullptr},
        {"throws",
         [](FileUtils::OutStream& out) -> bool {
             out << "partial";
             throw std::runtime_error("writer broke");
         },
         "writer broke"},
        {"bad stream",
         [](FileUtils::OutStream& out) {
             // The writer reports success although its stream is broken, so the state of the
             // stream has to be looked at after the writer returns.
             out.setstate(std::ios::badbit);
             return true;
         },
         "Error writing to file \""},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_FALSE(FileUtils::streamOperation(target, c.writer)) << c.name;
        EXPECT_EQ(katest::readFile(target), "old content") << c.name;
        EXPECT_FALSE(fs::exists(buildTempPath(target))) << c.name;
        if (c.logged)
            EXPECT_TRUE(log.contains(c.logged, wxLOG_Error)) << c.name;
        else
            EXPECT_EQ(log.count("", wxLOG_Error), 0) << c.name;
    }
}

TEST_F(FileUtilsTest, MissingFolderGivesFalseAndLogLine) {
    fs::path t = dir / "no" / "such" / "file.txt";
    EXPECT_FALSE(FileUtils::writeTextFile("x", t));
    EXPECT_TRUE(log.contains("Error writing file \"" + t.string() + "\": ", wxLOG_Error));
    // The missing folders are not created on the way.
    EXPECT_FALSE(fs::exists(t.parent_path()));
}

TEST_F(FileUtilsTest, ReadOnlyTargetKeepsItsMode) {
    katest::writeFile(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
    // Mode 0440 forbids an ordinary user to open the file for writing, but putting a new file in
    // its place needs just a writable folder. The mode has to be carried over, because the new
    // file would otherwise bring its own.
    ASSERT_TRUE(FileUtils::writeTextFile("new", target));
    EXPECT_EQ(katest::readFile(target), "new");
    EXPECT_EQ(modeOf(target), 0440u);
}

TEST_F(FileUtilsTest, NewTargetIsCreatedAndLeftoverTemporaryReplaced) {
    // The leftover is longer than the new text, so writing over it without cutting it off would
    // leave a visible rest behind "fresh".
    katest::writeFile(buildTempPath(target), "leftover from a crash, longer than the new text");
    ASSERT_TRUE(FileUtils::writeTextFile("fresh", target));
    EXPECT_EQ(katest::readFile(target), "fresh");
    EXPECT_FALSE(fs::exists(buildTempPath(target)));
}

TEST_F(FileUtilsTest, SymlinkTargetKeepsItsLink) {
    fs::create_directory(dir / "synced");
    fs::path real = dir / "synced" / "real.kat";
    katest::writeFile(real, "old");
    // The link is relative and resolved from its own folder. A rename onto the link would turn it
    // into a plain file and leave real.kat old, so the write has to go to the file behind it.
    fs::create_symlink("synced/real.kat", target);
    ASSERT_TRUE(FileUtils::writeTextFile("new", target));
    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_EQ(katest::readFile(real), "new");
    // The temporary file could lie beside the link or beside the real file, so both places are
    // checked.
    EXPECT_FALSE(fs::exists(buildTempPath(target)));
    EXPECT_FALSE(fs::exists(buildTempPath(real)));
}

TEST_F(FileUtilsTest, PlantedLinkAtTemporaryPathIsNotFollowed) {
    fs::path victim = dir / "victim";
    katest::writeFile(victim, "precious");
    // Opening the temporary path in the ordinary way would follow this link and overwrite the
    // victim.
    fs::create_symlink(victim, buildTempPath(target));
    ASSERT_TRUE(FileUtils::writeTextFile("new", target));
    EXPECT_EQ(katest::readFile(victim), "precious");
    EXPECT_EQ(katest::readFile(target), "new");
}

TEST_F(FileUtilsTest, WriterKilledMidwayLeavesTargetIntact) {
    katest::writeFile(target, "the saved project");
    int status = inChild([&] {
        FileUtils::streamOperation(target, [](FileUtils::OutStream& out) {
            for (int i = 0; i < 100000; ++i)
                out << "line of a long project file\n";
            // Pushes the buffered lines out before the kill, so the process dies with a partly
            // written file and not just with a full buffer.
            out.flush();
            ::kill(::getpid(), SIGKILL);
            return true;
        });
        return 0;
    });
    // SIGKILL leaves no chance to clean up, so a temporary file may remain and its absence is not
    // asked for here. The next write replaces such a leftover.
    EXPECT_EQ(status, -SIGKILL);
    EXPECT_EQ(katest::readFile(target), "the saved project");
}

TEST_F(FileUtilsTest, FullDiskIsReportedAndTargetKept) {
    katest::writeFile(target, "the saved project");
    // A file-size limit makes writes fail like a full disk does.
    int status = inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit of 4096 bytes is far below the 1048576 to be written. With SIGXFSZ ignored the
        // write returns an error instead of ending the process. It belongs in the child, because
        // an ordinary process cannot raise a lowered hard limit again.
        rlimit lim{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        bool ok = FileUtils::writeTextFile(std::string(1 << 20, 'x'), target);
        // The meaning is turned round: 0 is the expected refusal and 1 a write that claimed
        // success.
        return ok ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(katest::readFile(target), "the saved project");
    EXPECT_FALSE(fs::exists(buildTempPath(target)));
}

TEST_F(FileUtilsTest, PrivateWritesAreOwnerOnly) {
    ASSERT_TRUE(FileUtils::streamOperationPrivate(target, writes("a")));
    EXPECT_EQ(modeOf(target), 0600u);
    // Unlike the ordinary write, the private one does not keep the mode of an existing target but
    // narrows 0644 to 0600.
    fs::permissions(target, fs::perms(0644));
    ASSERT_TRUE(FileUtils::streamOperationPrivate(target, writes("b")));
    EXPECT_EQ(modeOf(target), 0600u);
}

TEST_F(FileUtilsTest, ReplaceFileCopiesAndKeepsPermissions) {
    fs::path source = dir / "assembled.docx";
    katest::writeFile(source, "new document");
    katest::writeFile(target, "old");
    fs::permissions(target, fs::perms(0640));
    // The source is copied and stays in place, and the permissions come from the old target, not
    // from the source.
    FileUtils::replaceFile(source, target);
    EXPECT_EQ(katest::readFile(target), "new document");
    EXPECT_EQ(katest::readFile(source), "new document");
    EXPECT_EQ(modeOf(target), 0640u);

    // A failure is raised here, while streamOperation logs it and returns false.
    EXPECT_THROW(FileUtils::replaceFile(dir / "missing", target), fs::filesystem_error);
    EXPECT_EQ(katest::readFile(target), "new document");
    EXPECT_FALSE(fs::exists(buildTempPath(target)));
}

// A binary write straight into the temporary file: bytes as given, permissions and links kept,
// a planted link at the temporary path not followed; a failing writer, a full disk and a missing
// folder raise and leave the target and no temporary file.
TEST_F(FileUtilsTest, ReplaceFileWithWritesBytesAsGivenOrLeavesTheTarget) {
    // Nine bytes with a lone LF, a CRLF, a zero byte and one byte that is not valid UTF-8, so any
    // conversion or cut at the zero would show.
    const std::string bytes("a\nb\r\nc\0d\xff", 9);
    auto gives = [](const std::string& text) {
        // Writes by length, since the stream operator for C strings would stop at the zero byte.
        return [text](std::ostream& out) { out.write(text.data(), std::streamsize(text.size())); };
    };
    katest::writeFile(target, "old");
    fs::permissions(target, fs::perms(0640));
    fs::path victim = dir / "victim";
    katest::writeFile(victim, "precious");
    fs::create_symlink(victim, buildTempPath(target));
    FileUtils::replaceFileWith(target, gives(bytes));
    EXPECT_EQ(katest::readFile(target), bytes);
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(katest::readFile(victim), "precious");
    EXPECT_FALSE(fs::exists(buildTempPath(target)));

    fs::create_directory(dir / "synced");
    const fs::path real = dir / "synced" / "real.kat";
    katest::writeFile(real, "old");
    const fs::path link = dir / "link.kat";
    fs::create_symlink("synced/real.kat", link);
    FileUtils::replaceFileWith(link, gives("new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(katest::readFile(real), "new");

    // A file of many megabytes, written on while its first ones go to the disk, with bytes
    // changed afterwards at the start and in the middle (as the ZIP writer does).
    std::string large(20 << 20, '\0');
    // A period of 23 shares no factor with any power of two, so a block that lands at an offset
    // wrong by such a size differs from what is expected there.
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>('a' + i % 23);
    const fs::path big = dir / "big.kat";
    FileUtils::replaceFileWith(big, [&](std::ostream& out) {
        out.write(large.data(), std::streamsize(large.size()));
        out.seekp(10);
        out.write("HEAD", 4);
        // 9 << 20 is byte 9437184, well inside the 20971520 bytes already written, so this changes
        // bytes in place and does not lengthen the file.
        out.seekp(9 << 20);
        out.write("MIDDLE", 6);
        // Without this step END would overwrite the bytes behind MIDDLE. With it the file grows by
        // three bytes to 20971523.
        out.seekp(0, std::ios::end);
        out.write("END", 3);
    });
    large.replace(10, 4, "HEAD");
    large.replace(9 << 20, 6, "MIDDLE");
    large += "END";
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings of some 20 MB on a
    // failure.
    EXPECT_TRUE(katest::readFile(big) == large) << "the written bytes, changes in place";

    // The writer's own exception has to reach the caller, and by then the temporary file must be
    // gone.
    EXPECT_THROW(FileUtils::replaceFileWith(target,
                                            [](std::ostream& out) {
                                                out << "partial";
                                                throw std::runtime_error("writer failed");
                                            }),
                 std::runtime_error);
    EXPECT_EQ(katest::readFile(target), bytes);
    EXPECT_FALSE(fs::exists(buildTempPath(target)));

    const int status = inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        // The full disk has to arrive as a stream failure, so 0 stands for that exception and 1
        // for a write that went through.
        try {
            FileUtils::replaceFileWith(target, gives(std::string(1 << 20, 'x')));
        } catch (const std::ios_base::failure&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(katest::readFile(target), bytes);
    EXPECT_FALSE(fs::exists(buildTempPath(target)));

    EXPECT_THROW(FileUtils::replaceFileWith(dir / "missing" / "a.kat", gives("x")),
                 fs::filesystem_error);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(FileUtilsTest, ReadOperationReportsMissingFile) {
    // Shows that the reader is not called at all for a file that cannot be opened.
    bool called = false;
    EXPECT_FALSE(FileUtils::streamReadOperation(dir / "missing", [&](FileUtils::InStream&) {
        called = true;
        return true;
    }));
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.contains("Error reading file \"", wxLOG_Error));

    katest::writeFile(target, "a\r\nb");
    std::string seen;
    EXPECT_TRUE(FileUtils::streamReadOperation(target, [&](FileUtils::InStream& in) {
        seen.assign(std::istreambuf_iterator<char>(in), {});
        return true;
    }));
    EXPECT_EQ(seen, "a\r\nb"); // no line-end conversion when reading
}

TEST_F(FileUtilsTest, ReadTextFileDecodesAndSplits) {
    katest::writeFile(target, "caf\xe9\r\nzwei\nthree\rfour");
    // CRLF, LF and CR each end one line, and "four" counts as a line although nothing ends it.
    std::vector<wxString> lines = FileUtils::readTextFile(wxString::FromUTF8(target.string()));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], wxString::FromUTF8("café")); // not UTF-8: ISO 8859-1
    EXPECT_EQ(lines[3], "four");

    // The first two bytes are the byte order mark of little-endian UTF-16. The literal is split
    // because \xfe followed by the letter a would be read as one longer hex escape, and the length
    // 10 keeps the zero bytes.
    katest::writeFile(target, std::string("\xff\xfe"
                                          "a\0=\0b\0\n\0",
                                          10));
    lines = FileUtils::readTextFile(wxString::FromUTF8(target.string()));
    // The line end at the close of the text does not add an empty second line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "a=b");

    EXPECT_TRUE(FileUtils::readTextFile("/nonexistent/file").empty());
    EXPECT_TRUE(log.contains("Could not open file: /nonexistent/file", wxLOG_Warning));
}

TEST_F(FileUtilsTest, PathTests) {
    katest::writeFile(target, "x");
    EXPECT_TRUE(FileUtils::isReadableFile(target, true));
    // A folder counts as existing too; isRegularFile is the test that tells it from a file.
    EXPECT_TRUE(FileUtils::fileExists(dir.path()));
    EXPECT_FALSE(FileUtils::isRegularFile(dir.path()));
    EXPECT_TRUE(FileUtils::isRegularFile(target));
    EXPECT_FALSE(FileUtils::isRegularFile(dir / "missing"));

    struct Case {
        fs::path path;
        const char* warning;
    } cases[] = {
        {"", "Path is empty"},
        {dir / "missing", "File does not exist: "},
        {dir.path(), "Path is not a regular file: "},
    };
    // Both calls refuse the path. The first, with false, must leave the log empty, and the second,
    // with true, must give the reason as a warning.
    for (const Case& c : cases) {
        log.clear();
        EXPECT_FALSE(FileUtils::isReadableFile(c.path, false));
        EXPECT_TRUE(log.entries().empty());
        EXPECT_FALSE(FileUtils::isReadableFile(c.path, true));
        EXPECT_TRUE(log.contains(c.warning, wxLOG_Warning)) << c.warning;
    }

    fs::path fresh = dir / "fresh.txt";
    // The test for writing leaves a new file behind when there was none, so asking has a side
    // effect. An existing file keeps its content, as the check on target shows.
    EXPECT_TRUE(FileUtils::isFileWritable(fresh.string()));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(FileUtils::isFileWritable(target.string()));
    EXPECT_EQ(katest::readFile(target), "x");
    EXPECT_FALSE(FileUtils::isFileWritable((dir / "no" / "x").string()));
}

TEST(FileNames, NormalizeReplacesTheNineIllegalCharacters) {
    // The tab is a control character but not one of the nine, so it stays. The name is changed in
    // place.
    std::wstring name = L"a\\b/c:d*e?f\"g<h>i|j\tk.txt";
    FileUtils::normalizeFilename(name);
    EXPECT_EQ(name, L"a_b_c_d_e_f_g_h_i_j\tk.txt");
}

TEST(Guarded, ExceptionBecomesFalseAndLogEntry) {
    katest::WxLogCapture log;
    EXPECT_TRUE(FileUtils::tryAndCatchFileOperation("x", [] { return true; }));
    // The name serves for the log entry alone; no such file is touched. The lambda needs its
    // return type spelled out, since a body that just throws would be taken to return void.
    EXPECT_FALSE(FileUtils::tryAndCatchFileOperation(
        "out.srt", []() -> bool { throw std::runtime_error("disk gone"); }));
    EXPECT_TRUE(log.contains("Error writing file \"out.srt\": disk gone", wxLOG_Error));
}

// ---- JSON ----

class JsonFileTest : public FileUtilsTest {};

TEST_F(JsonFileTest, WrittenJsonIsValidAndCompact) {
    // In the format, b takes an int, here 1 for true, while n takes no argument. The writer does
    // not take over the value, so the test releases it afterwards.
    json_t* v = json_pack("{s:i, s:[b, n], s:s}", "a", 1, "b", 1, "c", "Grüße");
    ASSERT_TRUE(FileUtils::writeJsonToFile(target, v));
    json_decref(v);
    EXPECT_EQ(katest::readFile(target), "{\"a\": 1, \"b\": [true, null], \"c\": \"Grüße\"}");
    // A second parser confirms that the output is valid JSON and not merely readable by the
    // library that wrote it.
    std::string cmd = "python3 -m json.tool '" + target.string() + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);

    json_error_t err;
    // The caller owns the returned value and has to release it with json_decref.
    json_t* back = FileUtils::readJsonFromFile(target, &err);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(json_string_value(json_object_get(back, "c")), "Grüße");
    json_decref(back);
}

TEST_F(JsonFileTest, PrivateJsonIsOwnerOnlyWithTheSameBytes) {
    json_t* v = json_pack("[{s:s}]", "text", "Gr\u00fc\u00dfe");
    const fs::path shared = dir / "shared.json";
    ASSERT_TRUE(FileUtils::writeJsonToFile(shared, v));
    katest::writeFile(target, "old");
    fs::permissions(target, fs::perms(0644));
    ASSERT_TRUE(FileUtils::writeJsonToFilePrivate(target, v));
    json_decref(v);
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(katest::readFile(target), katest::readFile(shared));
    // A null value is refused before the existing file is touched, so the earlier content must
    // still be there.
    EXPECT_FALSE(FileUtils::writeJsonToFilePrivate(target, nullptr));
    EXPECT_EQ(katest::readFile(target), katest::readFile(shared));
}

TEST_F(JsonFileTest, NullValueTouchesNoFile) {
    EXPECT_FALSE(FileUtils::writeJsonToFile(target, nullptr));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(log.contains("Failed to write JSON to file: JSON object is null", wxLOG_Error));
}

TEST_F(JsonFileTest, BrokenInputGivesNullWithLineAndColumn) {
    katest::writeFile(target, "{\"a\": [1,\n 2, {\"b\": ");
    EXPECT_EQ(FileUtils::readJsonFromFile(target), nullptr);
    EXPECT_TRUE(log.contains("JSON parsing error in file " + target.string(), wxLOG_Warning));
    EXPECT_TRUE(log.contains("(line: 2, column: ", wxLOG_Warning));

    log.clear();
    json_error_t err;
    EXPECT_EQ(FileUtils::readJsonFromFile(target, &err), nullptr);
    EXPECT_TRUE(log.entries().empty()); // with a record the caller reports
    EXPECT_EQ(err.line, 2);
    EXPECT_GT(std::string(err.text).size(), 0u);

    // Holds a std::string because one text has a zero byte in the middle, which a C string would
    // cut short. The others are empty or blank, a bare number where an array or object is
    // required, text after the end, and a byte that is invalid in UTF-8.
    struct Case {
        std::string text;
    } cases[] = {{""}, {"   "}, {"42"}, {"[1] x"}, {std::string("[1,\0 2]", 7)}, {"{\"a\":\xff}"}};
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(FileUtils::readJsonFromString(c.text), nullptr) << c.text;
        EXPECT_TRUE(log.contains("JSON parsing error: ", wxLOG_Warning)) << c.text;
    }
    // A file that cannot be read also gives null, but with a message different from that of a
    // syntax error.
    EXPECT_EQ(FileUtils::readJsonFromFile(dir / "missing"), nullptr);
    EXPECT_TRUE(log.contains("Could not read file: ", wxLOG_Warning));
}

TEST_F(JsonFileTest, DeepNestingIsRefusedWithoutCrash) {
    // 10000 levels are beyond the depth that jansson's parser accepts, so it stops with an error
    // instead of using up the stack.
    std::string deep = std::string(10000, '[') + std::string(10000, ']');
    EXPECT_EQ(FileUtils::readJsonFromString(deep), nullptr);
    katest::writeFile(target, deep);
    EXPECT_EQ(FileUtils::readJsonFromFile(target), nullptr);
    EXPECT_TRUE(log.contains("JSON parsing error in file", wxLOG_Warning));

    json_t* root = json_array();
    json_t* cur = root;
    for (int i = 0; i < 10000; ++i) {
        json_t* next = json_array();
        // Hands the reference to the outer array, so next stays valid as a borrowed pointer and
        // releasing root at the end frees the whole chain.
        json_array_append_new(cur, next);
        cur = next;
    }
    // Either written or refused; never a crash, and nothing half-written.
    fs::path out = dir / "deep.json";
    bool written = FileUtils::writeJsonToFile(out, root);
    // The file may exist exactly when success was reported; a refused value must not leave one
    // behind.
    EXPECT_EQ(fs::exists(out), written);
    json_decref(root);
}

} // namespace
