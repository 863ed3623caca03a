// Evaluates every public function of the tape model over a fixed set of
// inputs and prints, per function, the number of evaluations and a 64-bit
// hash of the exact bits of every result. Built natively and cross-built for
// Windows, so that the two builds' numbers can be compared.
//
//   ModelDigest                  one line per function: name, count, hash
//   ModelDigest --dump           also every evaluation's results in hex
//   ModelDigest --compare FILE [--known NAME,...]
//                                compares this build's results with the
//                                --dump output of another build and prints
//                                the first differing evaluations; exit code 0
//                                when every function agrees, except that the
//                                named known differences may differ in up to
//                                a quarter of their evaluations.
// The inputs come from a fixed integer generator, exact bit patterns and
// only + - * / sqrt, so both builds evaluate exactly the same inputs.
#include "support/ModelSections.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace gluvane_test;

// ---------------------------------------------------------------------------
// Driver

std::string hex(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
    return buf;
}

// Summary line: name, count, hash. Record lines start with a blank.
void print(const Digest& d, bool dump) {
    if (dump) {
        for (size_t i = 0; i < d.records().size(); ++i) {
            std::string line = " " + d.name() + " " + std::to_string(i);
            for (const Word& w : d.records()[i].out)
                line += " " + hex(w.bits);
            std::puts(line.c_str());
        }
    }
    std::string line = d.name() + " " + std::to_string(d.records().size()) + " " + hex(d.hash());
    std::puts(line.c_str());
}

// The other build's output, as written by print().
struct Foreign {
    uint64_t count = 0;
    std::string hash;
    std::vector<std::vector<uint64_t>> records;
};

bool readForeign(const char* file, std::map<std::string, Foreign>& out) {
    std::ifstream in(file);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::istringstream words(line);
        std::string name;
        if (line[0] == ' ') {
            size_t index = 0;
            words >> name >> index;
            std::vector<std::vector<uint64_t>>& recs = out[name].records;
            if (recs.size() <= index)
                recs.resize(index + 1);
            std::string w;
            while (words >> w)
                recs[index].push_back(std::stoull(w, nullptr, 16));
        } else {
            words >> name;
            Foreign& f = out[name];
            words >> f.count >> f.hash;
        }
    }
    return true;
}

std::string describe(const std::vector<Word>& words) {
    std::string s;
    char buf[64];
    for (const Word& w : words) {
        if (w.real)
            std::snprintf(buf, sizeof buf, " %.17g", doubleOf(w.bits));
        else
            std::snprintf(buf, sizeof buf, " %" PRId64, static_cast<int64_t>(w.bits));
        s += buf;
    }
    return s;
}

std::string describe(const std::vector<uint64_t>& bits, const std::vector<Word>& like) {
    std::vector<Word> words;
    for (size_t i = 0; i < bits.size(); ++i)
        words.push_back({bits[i], i < like.size() ? like[i].real : false});
    return describe(words);
}

// Prints the first few evaluations whose results differ; returns how many do.
size_t reportDifferences(const Digest& d, const Foreign& f) {
    size_t differing = 0;
    for (size_t i = 0; i < d.records().size(); ++i) {
        const Record& r = d.records()[i];
        const std::vector<uint64_t> none;
        const std::vector<uint64_t>& theirs = i < f.records.size() ? f.records[i] : none;
        bool same = theirs.size() == r.out.size();
        for (size_t k = 0; same && k < theirs.size(); ++k)
            same = theirs[k] == r.out[k].bits;
        if (same)
            continue;
        if (++differing > 3)
            continue;
        std::printf("    #%zu inputs%s\n", i, describe(r.in).c_str());
        std::printf("      this build %s\n", describe(r.out).c_str());
        std::printf("      other build%s\n", describe(theirs, r.out).c_str());
    }
    return differing;
}

int compare(const char* file, const std::set<std::string>& known,
            const std::vector<Digest>& digests) {
    std::map<std::string, Foreign> foreign;
    if (!readForeign(file, foreign)) {
        std::printf("cannot read %s\n", file);
        return 2;
    }
    int failures = 0;
    std::set<std::string> names;
    for (const Digest& d : digests) {
        names.insert(d.name());
        auto it = foreign.find(d.name());
        if (it == foreign.end() || it->second.hash.empty()) {
            std::printf("FAILED %s: missing from the other build's output\n", d.name().c_str());
            ++failures;
            continue;
        }
        const Foreign& f = it->second;
        const bool isKnown = known.count(d.name()) != 0;
        const size_t count = d.records().size();
        if (f.count == count && f.hash == hex(d.hash())) {
            std::printf("%-40s agrees (%zu evaluations)\n", d.name().c_str(), count);
            continue;
        }
        std::printf("%s %s: results differ\n", isKnown ? "known difference" : "FAILED",
                    d.name().c_str());
        const size_t differing = reportDifferences(d, f);
        std::printf("    %zu of %zu evaluations differ\n", differing, count);
        // A known difference is a few last-bit deviations, not most results
        if (!isKnown) {
            ++failures;
        } else if (differing * 4 > count) {
            std::printf("FAILED %s: more than a quarter of the evaluations differ\n",
                        d.name().c_str());
            ++failures;
        }
    }
    for (const std::string& k : known)
        if (!names.count(k)) {
            std::printf("FAILED: no function named %s (known differences list)\n", k.c_str());
            ++failures;
        }
    for (const auto& f : foreign)
        if (!names.count(f.first)) {
            std::printf("FAILED: %s appears only in the other build's output\n", f.first.c_str());
            ++failures;
        }
    if (failures)
        std::printf("%d failures\n", failures);
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool dump = false;
    const char* compareFile = nullptr;
    std::set<std::string> known;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dump") == 0) {
            dump = true;
        } else if (std::strcmp(argv[i], "--compare") == 0 && i + 1 < argc) {
            compareFile = argv[++i];
        } else if (std::strcmp(argv[i], "--known") == 0 && i + 1 < argc) {
            std::istringstream list(argv[++i]);
            std::string name;
            while (std::getline(list, name, ','))
                if (!name.empty())
                    known.insert(name);
        } else {
            std::printf("usage: %s [--dump | --compare FILE [--known NAME,...]]\n", argv[0]);
            return 2;
        }
    }

    std::vector<Digest> digests;
    for (const Section& s : modelSections()) {
        digests.emplace_back(s.name);
        s.run(digests.back());
    }
    if (compareFile)
        return compare(compareFile, known, digests);
    for (const Digest& d : digests)
        print(d, dump);
    return 0;
}
