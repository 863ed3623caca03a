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

struct Composition;

// Project items, new compositions and undo groups ----------------------------

// A composition's entry among the project's items: the object behind an item
// handle, distinct from the composition's own handle.
struct ProjectItem {
    Composition* composition = nullptr;
};

// One undo group: its name, how many groups were open around it, the group
// it was opened in (-1: none) and whether it was closed again.
struct UndoGroup {
    std::string name;
    int depth = 0;
    int parent = -1;
    bool closed = false;
};

// ---------------------------------------------------------------------------

struct Layer {
    std::string name;
    Stream root{"", true, {}, {}};
    // Project items, new compositions and undo groups
    const ProjectItem* source = nullptr;  // the item a layer added by AEGP_AddLayer shows
    int undoGroup = -1;                   // the open undo group it was added in, or -1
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
    // Project items, new compositions and undo groups
    ProjectItem item{this};
    A_Ratio frameRateRatio{0, 0};  // as given to AEGP_CreateComp; 0/0 otherwise
    int undoGroup = -1;            // the open undo group it was created in, or -1
};

struct Project {
    std::vector<std::unique_ptr<Composition>> compositions;
    Layer* effectLayer = nullptr;              // the layer the effect is applied to
    Composition* effectComposition = nullptr;  // the composition holding it
    // Project items, new compositions and undo groups
    std::vector<UndoGroup> undoGroups;  // every group in the order opened
    std::vector<int> openUndoGroups;    // indices of the open groups, innermost last
    // The innermost open undo group, or -1.
    int currentUndoGroup() const { return openUndoGroups.empty() ? -1 : openUndoGroups.back(); }
};

}  // namespace host
