// Every public function of the tape model evaluated over a fixed set of
// inputs, one section per function, each collected in a Digest: its records
// (inputs and results as exact bits) and a 64-bit hash of the results. The
// inputs come from a fixed integer generator, exact bit patterns and only
// + - * / sqrt, so that every build and every thread evaluates exactly the
// same inputs. The model digest program compares builds with it; the model
// tests compare threads.
#pragma once

#include "Gluvane/model/util/Vec2.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace gluvane_test {

// ---------------------------------------------------------------------------
// Digest of one function

inline uint64_t bitsOf(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline double doubleOf(uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// One value of a record: its bits, and whether they are a double's.
struct Word {
    uint64_t bits;
    bool real;
};

struct Record {
    std::vector<Word> in;   // the evaluation's inputs (for reports only)
    std::vector<Word> out;  // its results (hashed)
};

class Digest {
public:
    explicit Digest(const char* name) : name_(name) {}

    Digest& in(double v) { return push(cur_.in, {bitsOf(v), true}); }
    Digest& in(uint64_t v) { return push(cur_.in, {v, false}); }
    Digest& out(double v) { return push(cur_.out, {bitsOf(v), true}); }
    Digest& out(uint64_t v) { return push(cur_.out, {v, false}); }
    Digest& out(gluvane::Vec2 v) { return out(v.x).out(v.y); }

    // Ends one evaluation; its results enter the hash (FNV-1a over the bytes,
    // with the word count closing each record).
    void end() {
        for (const Word& w : cur_.out)
            mix(w.bits);
        mix(cur_.out.size());
        records_.push_back(std::move(cur_));
        cur_ = Record{};
    }

    const std::string& name() const { return name_; }
    uint64_t hash() const { return hash_; }
    const std::vector<Record>& records() const { return records_; }

private:
    Digest& push(std::vector<Word>& to, Word w) {
        to.push_back(w);
        return *this;
    }
    void mix(uint64_t w) {
        for (int i = 0; i < 8; ++i) {
            hash_ ^= (w >> (8 * i)) & 0xffu;
            hash_ *= 0x100000001b3u;
        }
    }

    std::string name_;
    uint64_t hash_ = 0xcbf29ce484222325u;
    Record cur_;
    std::vector<Record> records_;
};

// One function's evaluations.
struct Section {
    const char* name;
    void (*run)(Digest&);
};

// Every section, in a fixed order.
const std::vector<Section>& modelSections();

}  // namespace gluvane_test
