// The README's render commands, as they stand there, work from the
// repository: each is run through the command with its file in a scratch
// folder, at an eighth of the size to be quick, and draws tape.
#include "CliTestSupport.h"
#include "host/cli/Command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace host::cli;

namespace {

// The words of a command line as a shell splits them (blanks, and text in
// single quotes kept whole).
std::vector<std::string> shellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (c == '\'') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

// The README's lines that run scripts/render.sh, without that prefix.
std::vector<std::vector<std::string>> readmeRenders() {
    std::ifstream readme(std::string(GLUVANE_SOURCE_DIR) + "/README.md");
    std::vector<std::vector<std::string>> renders;
    std::string line;
    while (std::getline(readme, line)) {
        std::vector<std::string> words = shellWords(line);
        if (words.size() > 2 && words[0] == "bash" && words[1] == "scripts/render.sh")
            renders.emplace_back(words.begin() + 2, words.end());
    }
    return renders;
}

TEST(Readme, RenderCommandsWorkFromTheRepository) {
    const auto renders = readmeRenders();
    ASSERT_GE(renders.size(), 4u);
    bool svgExample = false;
    for (std::vector<std::string> args : renders) {
        std::string text;
        for (const std::string& a : args)
            text += a + " ";
        SCOPED_TRACE(text);
        cli_test::ScratchDir dir;
        std::string output;
        for (std::size_t i = 0; i < args.size(); ++i) {
            // Files of the repository by their place in it; the output into
            // the scratch folder
            if (i > 0 && args[i - 1] == "-o")
                output = args[i] = dir.file(args[i]);
            else if (args[i].rfind("docs/", 0) == 0)
                args[i] = std::string(GLUVANE_SOURCE_DIR) + "/" + args[i];
            svgExample = svgExample || args[i] == "--svg";
        }
        ASSERT_FALSE(output.empty()) << "no -o";
        args.insert(args.end(), {"--scale", "1/8", "-q", "--plugin", GLUVANE_PLUGIN_PATH});
        std::ostringstream out, err;
        ASSERT_EQ(runCommand(args, out, err, false), 0) << err.str();
        // Nothing but the peel example's first frame, where nothing is
        // visible yet
        const bool peeledAtFirst =
            std::find(args.begin(), args.end(), "peel_end=0@0") != args.end();
        EXPECT_EQ(err.str(), peeledAtFirst
                                 ? "gluvane-render: warning: frame 0 is blank: the tape is "
                                   "peeled away: Peel Start and Peel End are both 0 %, so "
                                   "no part of the path is visible\n"
                                 : "");

        // A file, and the last frame shows tape
        const std::vector<std::string> files = dir.files();
        ASSERT_FALSE(files.empty());
        const std::string last = dir.file(files.back());
        int inked = 0;
        if (isExrName(last)) {
            const ExrImage exr = readExr(last);
            for (std::size_t i = 3; i < exr.rgba.size(); i += 4)
                inked += exr.rgba[i] > 0.5f;
        } else {
            const PngImage png = readPng(last);
            const int half = png.bitDepth == 16 ? 32768 : 128;
            for (std::size_t i = 3; i < png.samples.size(); i += 4)
                inked += png.samples[i] >= half;
        }
        EXPECT_GT(inked, 200) << last << " shows no tape";
    }
    EXPECT_TRUE(svgExample) << "the README has no --svg example";
}

}  // namespace
