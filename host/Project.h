#pragma once

// The host's project: compositions holding layers, each layer a tree of
// property streams whose values change over time. The effect reaches it only
// through the composition, item, layer, stream and mask-outline suites; the
// tests build a project here to say what those suites answer.

#include "PF_Types.h"

#include <memory>
#include <string>
#include <vector>

namespace host {

// One vertex of a Bezier outline: the position relative to the layer's
// centre and the two handles relative to the vertex.
struct OutlineVertex {
    double x = 0, y = 0;
    double tanInX = 0, tanInY = 0;
    double tanOutX = 0, tanOutY = 0;
};

// A path outline. A closed outline of n vertices has n segments, and vertex
// n reads as vertex 0; an open one has n - 1 segments.
struct Outline {
    std::vector<OutlineVertex> vertices;
    bool open = true;
};

// A value that may change over time: held keys, each valid from its time on.
template <typename Value>
struct Animated {
    struct Key {
        A_long time = 0;  // in the composition's time units
        Value value{};
    };
    std::vector<Key> keys;

    // The value at time t: the last key at or before t, else the first key.
    const Value* at(A_long t) const {
        const Key* found = keys.empty() ? nullptr : &keys.front();
        for (const Key& k : keys)
            if (k.time <= t)
                found = &k;
        return found ? &found->value : nullptr;
    }
};

// A node of a layer's property tree: a group with children, or a leaf stream.
struct Stream {
    std::string matchName;
    bool group = false;
    std::vector<std::unique_ptr<Stream>> children;
    Animated<Outline> outline;  // for shape-path leaves
};

struct Layer {
    std::string name;
    Stream root{"", true, {}, {}};
    // Frame set-up: the layer's size in pixels
    A_long width = 0, height = 0;
};

struct Composition {
    std::string name;
    A_long width = 0, height = 0;
    A_Ratio pixelAspect{1, 1};
    A_Time duration{0, 1};
    double frameRate = 25.0;
    std::vector<std::unique_ptr<Layer>> layers;
};

struct Project {
    std::vector<std::unique_ptr<Composition>> compositions;
    Layer* effectLayer = nullptr;              // the layer the effect is applied to
    Composition* effectComposition = nullptr;  // the composition holding it
};

}  // namespace host
