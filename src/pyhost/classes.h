// Host classes made from C++. A screen class of ours is a Python class created at import time
// from the host's bases; its methods are C++ functions, registered as one table per concern:
//
//     c.handler("keyLeft", &key_left)            // host boundary: errors go to the log
//      .handler("__onClose", &on_close)          // private names are mangled as Python does
//      .def("doRefresh", &do_refresh, "seconds"_a = 1, "auto_refresh"_a = false);
//
// `def` is for methods whose errors reach their caller; `handler` for what the host calls (keys,
// timers, hooks, pump callbacks). A name may be defined once; a second definition must say that
// it replaces the first (`replace`, `replace_handler`), so a forgotten placeholder fails the
// import instead of winning by registration order.
#pragma once

#include <pybind11/pybind11.h>

#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "pyhost/boundary.h"
#include "pyhost/path.h"
#include "pyhost/session.h"
#include "pyhost/threads.h"

namespace kiv::host {
namespace py = pybind11;

namespace detail {
template <class T>
struct signature : signature<decltype(&std::remove_reference_t<T>::operator())> {};
template <class C, class R, class... A>
struct signature<R (C::*)(A...) const> {
    using result = R;
    using args = std::tuple<A...>;
};
template <class C, class R, class... A>
struct signature<R (C::*)(A...)> : signature<R (C::*)(A...) const> {};
template <class R, class... A>
struct signature<R (*)(A...)> {
    using result = R;
    using args = std::tuple<A...>;
};
template <class R, class... A>
struct signature<R(A...)> : signature<R (*)(A...)> {};

// The object a host call is made for: a method's `self`, or a session given first.
inline py::handle owner_of() { return py::handle(); }
template <class T, class... Rest>
py::handle owner_of(const T& first, const Rest&...) {
    if constexpr (std::is_base_of_v<py::handle, std::decay_t<T>>)
        return first;
    else
        return py::handle();
}

template <class R, class F, class... A>
auto boundary(std::string where, F f, std::tuple<A...>*) {
    return [where = std::move(where), f = std::move(f)](A... a) -> py::object {
        py::object result = py::none();
        guarded(where, owner_of(a...), [&] {
            if constexpr (std::is_void_v<R>)
                f(std::forward<A>(a)...);
            else
                result = py::reinterpret_steal<py::object>(
                    py::detail::make_caster<R>::cast(f(std::forward<A>(a)...), py::return_value_policy::move, nullptr));
        });
        return result;
    };
}

template <class R, class F, class... A>
auto module_call(F f, std::tuple<A...>*) {
    return [f = std::move(f)](A... a) -> R {
        ModuleCall call;
        return f(std::forward<A>(a)...);
    };
}
}  // namespace detail

// `f` as a call into the module (threads.h: the exit rule), for a module-level function that
// other threads may call: m.def("translate", host::module_call(&translate), ...). The class
// builder does it for every method.
template <class F>
auto module_call(F&& f) {
    using Sig = detail::signature<std::decay_t<F>>;
    return detail::module_call<typename Sig::result>(std::forward<F>(f), static_cast<typename Sig::args*>(nullptr));
}

// `f` wrapped so that an error is logged as "<log name> - <where>: ..." and None returned; a
// screen open that failed inside gives the screen (or session) of the first argument its keys
// back (pyhost/session.h).
template <class F>
auto boundary(std::string where, F&& f) {
    using Sig = detail::signature<std::decay_t<F>>;
    return detail::boundary<typename Sig::result>(std::move(where), std::forward<F>(f),
                                                  static_cast<typename Sig::args*>(nullptr));
}

// Private attribute name as Python would mangle it inside class `cls_name`.
std::string mangle(std::string_view cls_name, std::string_view private_name);
// The private attributes of one class, spelt as in its Python source:
//     constexpr host::Private own{"Swap"};
//     self.attr(own("__area")) = py::none();        // _Swap__area
struct Private {
    const char* cls;
    py::str operator()(std::string_view private_name) const { return py::str(mangle(cls, private_name)); }
};

class ClassBuilder {
public:
    ClassBuilder(py::module_ m, const char* name, std::initializer_list<py::object> bases);
    ClassBuilder(py::module_ m, const char* name, py::tuple bases);

    template <class F, class... Extra>
    ClassBuilder& def(const char* name, F&& f, const Extra&... extra) {
        add(name, false, std::forward<F>(f), extra...);
        return *this;
    }
    template <class F, class... Extra>
    ClassBuilder& handler(const char* name, F&& f, const Extra&... extra) {
        add(name, false, boundary(where(name), std::forward<F>(f)), extra...);
        return *this;
    }
    template <class F, class... Extra>
    ClassBuilder& replace(const char* name, F&& f, const Extra&... extra) {
        add(name, true, std::forward<F>(f), extra...);
        return *this;
    }
    template <class F, class... Extra>
    ClassBuilder& replace_handler(const char* name, F&& f, const Extra&... extra) {
        add(name, true, boundary(where(name), std::forward<F>(f)), extra...);
        return *this;
    }

    // A class attribute (`skin`, constants).
    ClassBuilder& attr(const char* name, py::object value);
    // The skin read from a file beside the module: class attributes `skinfile` (the path) and
    // `skin` (its text, UTF-8). A file that cannot be read fails the import with OSError.
    ClassBuilder& skin_file(const Path& file);
    // An inline skin.
    ClassBuilder& skin(std::string_view xml);

    py::object cls() const { return cls_; }
    const std::string& name() const { return name_; }
    // The attribute name a method registered as `name` ends up under ("__x" is mangled).
    std::string python_name(const char* name) const;
    // "<class>.<name>", as log lines name the method.
    std::string where(const char* name) const { return name_ + "." + name; }

private:
    template <class F, class... Extra>
    void add(const char* name, bool replaces, F&& f, const Extra&... extra) {
        const std::string attr = claim(name, replaces);
        // pybind11 treats a function record named "__init__" as its own constructor protocol
        // (and fails on a plain Python class), so the record carries another name.
        const std::string record = attr == "__init__" ? "_init" : attr;
        py::setattr(cls_, attr.c_str(),
                    py::cpp_function(module_call(std::forward<F>(f)), py::name(record.c_str()), py::is_method(cls_),
                                     extra...));
    }
    // Checks the once-only rule and returns the attribute name.
    std::string claim(const char* name, bool replaces);

    py::object cls_;
    std::string name_;
    std::set<std::string> defined_;
};

}  // namespace kiv::host
