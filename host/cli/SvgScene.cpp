#include "host/cli/SvgScene.h"

#include "host/cli/SvgPresentation.h"
#include "host/cli/SvgShapes.h"

#include <algorithm>
#include <cmath>

namespace host::cli::svg {

namespace {

// The elements that <use> may bring in, all instances together: far above
// what drawings instance, a bound on files whose references multiply. An
// element's own attributes are read once however often it is brought in, so
// each costs the same small work, whatever its attributes hold.
constexpr std::size_t kMaxInstancedElements = 1000000;

// A viewBox of no width or no height, which disables rendering (a negative
// one is an error, and ignored).
bool emptyViewBox(const pugi::xml_node& node) {
    svg::ViewBox box;
    return svg::parseViewBox(node.attribute("viewBox").value(), box) && box.width >= 0 &&
           box.height >= 0 && (box.width == 0 || box.height == 0);
}

}  // namespace

bool flattens(const Affine2& t) {
    // Scaled to its largest entry, so that the determinant neither
    // overflows nor underflows where it is not 0
    const double s = std::max({std::abs(t.a), std::abs(t.b), std::abs(t.c), std::abs(t.d)});
    return s == 0 || (t.a / s) * (t.d / s) == (t.b / s) * (t.c / s);
}

// The paths and shapes of a document as SVG renders them, walked in
// document order with each <use> followed where it stands.
class Scene::Walk {
public:
    explicit Walk(Document& doc) : doc_(doc) {}

    // The elements from the root down to the first rendered path or shape
    // (through each <use> and the element it refers to), or empty; `why`
    // then holds why the first path or shape in the document is not
    // rendered, if there is one.
    std::vector<Link> firstRendered(std::string& why) {
        target_ = kNoElement;
        walk();
        why = firstSkip_;
        return found_;
    }

    // The elements from the root down to `target` where it is rendered: in
    // its place, else in the first <use> that shows it; else empty, with
    // `why` saying why it is not rendered in its place.
    std::vector<Link> rendered(std::uint32_t target, std::string& why) {
        target_ = target;
        walk();
        if (found_.empty())
            found_ = std::move(instanced_);
        why = targetSkip_;
        return found_;
    }

    // Does the root <svg> render nothing, being of no width or height or
    // having a viewBox of no area?
    bool rootRendersNothing() {
        const Own& own = ownOf(0);
        return (fontSizeOf(own, kInitialFontSize) > 0 ? own.sized : own.fontless) ==
               Why::NoViewport;
    }

    // Why the element is not rendered, as the end of a sentence about it.
    std::string reason(Skip s, std::uint32_t self) const {
        const Element& e = doc_[s.at];
        const std::string name = "<" + std::string(e.node.name()) + ">";
        if (s.at == self || s.why == Why::Display)
            return ownReason(s, self);
        if (s.why == Why::Namespace || s.why == Why::Inside)
            return "is inside " + name;
        return "is inside " + name + " that " + ownReason(s, s.at);
    }

private:
    struct Frame {
        std::uint32_t element;
        std::uint32_t next, end;             // its children still to visit, subtree by subtree
        Skip childSkip;                      // what its children inherit
        double fontSize = kInitialFontSize;  // its own
        bool use = false;                    // a <use>: its one child is the element it refers to
        bool chose = false;                  // a <switch> that has chosen the child it renders
        std::uint32_t referenced = kNoElement;  // of a <use>
    };

    std::string ownReason(Skip s, std::uint32_t self) const {
        const bool own = s.at == self;
        const Element& e = doc_[s.at];
        switch (s.why) {
            case Why::Namespace:
                return "is of another namespace";
            case Why::Display:
                return own ? "has display:none" : "is under display:none";
            case Why::Condition:
                return std::string("fails its ") + failingCondition(e.node) + " test";
            case Why::NotChosen:
                return "is not the child its <switch> renders";
            case Why::NoViewport:
                return emptyViewBox(e.node) ? "has a viewBox of no area" : "has no width or height";
            case Why::Flattened:
                return "has a transform that flattens it to a line or a point";
            case Why::NoGeometry:
                return e.kind == Kind::Path                                  ? "has no path data"
                       : e.kind == Kind::Polyline || e.kind == Kind::Polygon ? "has no points"
                       : e.kind == Kind::Rect ? "has no width or height"
                                              : "has no radius";
            default:
                return "";
        }
    }

    // What an element itself says: read once, however often <use>
    // elements bring it in.
    struct Own {
        std::uint32_t referenced = kNoElement;  // of a <use>: what it refers to
        std::uint32_t font = kNoElement;        // in fonts_, where it gives a font size
        Why sized = Why::None;                  // why it is not rendered, its font size above 0
        Why fontless = Why::None;               // ... its font size 0
        bool failsCondition = false;
        bool known = false;
    };

    const Own& ownOf(std::uint32_t i) {
        if (own_.empty())
            own_.resize(doc_.elements().size());
        Own& o = own_[i];
        if (o.known)
            return o;
        o.known = true;
        const Element& e = doc_[i];
        if (!e.svg)
            return o;
        const pugi::xml_node& n = e.node;
        o.failsCondition = failingCondition(n) != nullptr;
        const Presentation p = presentationOf(n);
        if (p.fontGiven) {
            o.font = static_cast<std::uint32_t>(fonts_.size());
            fonts_.push_back(p.font);
        }
        // display does not apply to a <symbol>, nor does its transform
        const bool symbol = e.kind == Kind::Symbol;
        Affine2 t;
        const bool flat =
            !symbol && svg::parseTransformList(n.attribute("transform").value(), t) && flattens(t);
        const auto why = [&](double fontSize) {
            if (p.displayNone && !symbol)
                return Why::Display;
            if (flat)
                return Why::Flattened;
            if (e.kind == Kind::Svg) {
                // A root <svg> of width or height 0 renders nothing; a nested
                // one of any size that is not positive
                const auto noSide = [&](const char* side) {
                    return i == 0 ? lengthIs(n, side, 0, fontSize)
                                  : n.attribute(side) && !positive(n, side, fontSize);
                };
                if (emptyViewBox(n) || noSide("width") || noSide("height"))
                    return Why::NoViewport;
            }
            if (isDrawing(e.kind) && !hasGeometry(e, fontSize))
                return Why::NoGeometry;
            return Why::None;
        };
        o.sized = why(kInitialFontSize);
        // Path data and points are read once: they take no font size
        const bool lengths =
            e.kind != Kind::Path && e.kind != Kind::Polyline && e.kind != Kind::Polygon;
        o.fontless = lengths ? why(0) : o.sized;
        if (e.kind == Kind::Use)
            o.referenced = referredTo(i);
        return o;
    }

    // The font size of an element whose parent's is `inherited`.
    double fontSizeOf(const Own& own, double inherited) const {
        return own.font == kNoElement ? inherited : fonts_[own.font].of(inherited);
    }

    // Why the element itself is not rendered, its ancestors aside.
    Skip ownSkip(std::uint32_t i, const Own& own, Frame* parent, double fontSize) const {
        const Element& e = doc_[i];
        if (!e.svg)
            return {Why::Namespace, i};
        if (parent && doc_[parent->element].kind == Kind::Switch && !parent->use) {
            if (!isRenderable(e.kind))
                return {};  // not a choice: its children are not rendered anyway
            if (parent->chose)
                return {Why::NotChosen, i};
            if (own.failsCondition)
                return {Why::Condition, i};
            parent->chose = true;
        } else if (own.failsCondition) {
            return {Why::Condition, i};
        }
        const Why why = fontSize > 0 ? own.sized : own.fontless;
        return why == Why::None ? Skip{} : Skip{why, i};
    }

    // Do the element's children render where they stand?
    static bool rendersChildren(Kind k, bool instanced) {
        return k == Kind::Svg || k == Kind::G || k == Kind::A || k == Kind::Switch ||
               (k == Kind::Symbol && instanced);
    }

    // The element a <use> refers to, if it can be rendered through it: in
    // this file, and neither the <use> itself nor around it.
    std::uint32_t referredTo(std::uint32_t use) {
        const pugi::xml_node& n = doc_[use].node;
        pugi::xml_attribute href = n.attribute("href");
        if (!href)
            href = n.attribute("xlink:href");
        const std::string_view ref = trimmed(href.value());
        if (ref.size() < 2 || ref[0] != '#')
            return kNoElement;
        const std::uint32_t r = doc_.byId(ref.substr(1));
        return r == kNoElement || (r <= use && use < doc_[r].end) ? kNoElement : r;
    }

    // ... and not being drawn through another <use> already.
    std::uint32_t referenced(const Own& own) {
        if (own.referenced == kNoElement)
            return kNoElement;
        if (instancing_.empty())
            instancing_.assign(doc_.elements().size(), 0);
        return instancing_[own.referenced] ? kNoElement : own.referenced;
    }

    void walk() {
        stack_.clear();
        found_.clear();
        visit(0);
        while (!stack_.empty() && found_.empty()) {
            Frame& f = stack_.back();
            if (f.next >= f.end) {
                if (f.use) {
                    --uses_;
                    instancing_[f.referenced] = 0;
                }
                stack_.pop_back();
                continue;
            }
            const std::uint32_t child = f.next;
            f.next = doc_[child].end;
            visit(child);
        }
    }

    void visit(std::uint32_t i) {
        if (uses_ > 0 && ++instancedCount_ > kMaxInstancedElements)
            fail("SVG file " + doc_.name() + ": its <use> elements bring in more than " +
                 std::to_string(kMaxInstancedElements) + " elements");
        Frame* parent = stack_.empty() ? nullptr : &stack_.back();
        const bool instanceRoot = parent && parent->use;
        Skip skip = parent ? parent->childSkip : Skip{};
        double fontSize = parent ? parent->fontSize : kInitialFontSize;
        const Own* own = nullptr;  // read where no ancestor's skip decides
        if (!skip) {
            own = &ownOf(i);
            fontSize = fontSizeOf(*own, fontSize);
            skip = ownSkip(i, *own, parent, fontSize);
        }
        const Element& e = doc_[i];
        if (isDrawing(e.kind) || i == target_)
            drawing(i, skip);
        if (!found_.empty())
            return;
        if (skip) {
            // Not rendered: looked into only for what the messages tell
            const bool looking = uses_ == 0 && (target_ != kNoElement || firstSkip_.empty());
            if (looking && e.end > i + 1)
                stack_.push_back({i, i + 1, e.end, skip, fontSize});
            return;
        }
        if (e.kind == Kind::Use) {
            const std::uint32_t r = referenced(*own);
            if (r == kNoElement)
                return;
            Frame f{i, r, doc_[r].end, {}, fontSize};
            f.use = true;
            f.referenced = r;
            instancing_[r] = 1;
            ++uses_;
            stack_.push_back(f);
            return;
        }
        if (e.end > i + 1) {
            const Skip inside =
                rendersChildren(e.kind, instanceRoot) ? Skip{} : Skip{Why::Inside, i};
            stack_.push_back({i, i + 1, e.end, inside, fontSize});
        }
    }

    void drawing(std::uint32_t i, Skip skip) {
        if (target_ == kNoElement) {
            if (!skip) {
                found_ = chain(i);
            } else if (uses_ == 0 && firstSkip_.empty()) {
                firstSkip_ = doc_.whereIs(i) + " " + reason(skip, i);
            }
            return;
        }
        if (i != target_)
            return;
        if (skip) {
            if (uses_ == 0)
                targetSkip_ = reason(skip, i);
        } else if (uses_ == 0) {
            found_ = chain(i);
        } else if (instanced_.empty()) {
            instanced_ = chain(i);
        }
    }

    std::vector<Link> chain(std::uint32_t i) const {
        std::vector<Link> c;
        c.reserve(stack_.size() + 1);
        bool viaUse = false;
        for (const Frame& f : stack_) {
            c.push_back({f.element, viaUse});
            viaUse = f.use;
        }
        c.push_back({i, viaUse});
        return c;
    }

    Document& doc_;
    std::uint32_t target_ = kNoElement;
    std::vector<Frame> stack_;
    std::size_t uses_ = 0;            // <use> frames on the stack
    std::size_t instancedCount_ = 0;  // elements visited through a <use>
    std::vector<char> instancing_;    // by element: being drawn through a <use>
    std::vector<Own> own_;            // by element, once visited
    std::vector<svg::FontSize> fonts_;
    std::vector<Link> found_;
    std::vector<Link> instanced_;  // the target drawn through a <use>
    std::string firstSkip_, targetSkip_;
};

Scene::Scene(Document& doc) : walk_(std::make_unique<Walk>(doc)) {}

Scene::~Scene() = default;

std::vector<Link> Scene::firstRendered(std::string& why) {
    return walk_->firstRendered(why);
}

std::vector<Link> Scene::rendered(std::uint32_t target, std::string& why) {
    return walk_->rendered(target, why);
}

bool Scene::rootRendersNothing() {
    return walk_->rootRendersNothing();
}

std::string Scene::reason(Skip s, std::uint32_t self) const {
    return walk_->reason(s, self);
}

}  // namespace host::cli::svg
