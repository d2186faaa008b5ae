// The module body: docstring, DType, the vector classes, then the array
// classes, each followed by its constructors and the common method table.
#include <pybind11/pybind11.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "argument_errors.hpp"
#include "dask_dispatch.hpp"
#include "dtype_members.hpp"
#include "object/conversions.hpp"
#include "object/layout.hpp"
#include "register_array.hpp"
#include "tavrel/threads.hpp"

namespace py = pybind11;

namespace pytavrel {

bool is_module_array(const py::handle& obj) {
    return visit_module_array_class(obj, []<class Array>() {});
}

py::object exported_if_module_array(const py::handle& obj) {
    py::object exported = py::reinterpret_borrow<py::object>(obj);
    visit_module_array_class(obj, [&]<class Array>() { exported = tavrel_to_numpy(record_of<Array>(obj)); });
    return exported;
}

namespace {

// A component as Python shows a float, with the shortest digits that identify
// it at the component's own precision (0.1f shows as 0.1, not 0.10000000149011612).
template <class C>
std::string component_text(C value) {
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const double widened = std::strtod(std::string(digits, end).c_str(), nullptr);
    return py::repr(py::float_(widened)).cast<std::string>();
}

template <class V, class C>
using VectorFields = std::vector<std::pair<const char*, C V::*>>;

// Vector elements are values: equal when every component is, shown by their components.
template <class V, class C>
PyClass<V> register_vector(py::module_& m, const char* name, const char* doc,
                                                 const VectorFields<V, C>& fields) {
    PyClass<V> cls(m, name, doc, record_class<V>());
    for (const auto& [field, member] : fields) cls.def_readwrite(field, member);
    auto equal = [fields](const V& a, const V& b) {
        return std::ranges::all_of(fields, [&](const auto& f) { return a.*(f.second) == b.*(f.second); });
    };
    cls.def("__eq__", equal, py::is_operator());
    cls.def("__ne__", [equal](const V& a, const V& b) { return !equal(a, b); }, py::is_operator());
    cls.def("__repr__", [name = std::string(name), fields](const V& v) {
        std::string text = name + "(";
        for (const auto& [field, member] : fields)
            text += (text.back() == '(' ? "" : ", ") + std::string(field) + "=" + component_text(v.*member);
        return text + ")";
    });
    return cls;
}

template <class V, class C>
void register_vector2(py::module_& m, const char* name, const char* doc) {
    register_vector<V, C>(m, name, doc, {{"x", &V::x}, {"y", &V::y}})
        .def(py::init([](double x, double y) { return V{C(x), C(y)}; }));
}

template <class V, class C>
void register_vector3(py::module_& m, const char* name, const char* doc) {
    register_vector<V, C>(m, name, doc, {{"x", &V::x}, {"y", &V::y}, {"z", &V::z}})
        .def(py::init([](double x, double y, double z) { return V{C(x), C(y), C(z)}; }));
}

template <class V, class C>
void register_vector4(py::module_& m, const char* name, const char* doc) {
    register_vector<V, C>(m, name, doc, {{"x", &V::x}, {"y", &V::y}, {"z", &V::z}, {"w", &V::w}})
        .def(py::init([](double x, double y, double z, double w) { return V{C(x), C(y), C(z), C(w)}; }));
}

// Takes the interpreter's lock back. While the interpreter finalizes, Python
// 3.13 ends any other thread that asks for the lock with pthread_exit, whose
// forced unwind would run the destructors of the frames above without the lock
// (objects of the interpreter among them) and end in std::terminate at the
// first noexcept frame. Such a thread (a daemon thread inside a large call)
// waits here instead until the process ends, as later interpreters make it do.
// PyEval_RestoreThread raises no C++ exception, so the unwind is all this can
// catch; it is caught as any exception, since it carries no object that a
// reference to abi::__forced_unwind could bind to.
void take_lock_back(void* state) {
    try {
        PyEval_RestoreThread(static_cast<PyThreadState*>(state));
    } catch (...) {
        for (;;) pause();
    }
}

// The interpreter's lock released for the lifetime of the object.
class LockReleasedHere {
public:
    LockReleasedHere() : state_(PyEval_SaveThread()) {}
    ~LockReleasedHere() { take_lock_back(state_); }
    LockReleasedHere(const LockReleasedHere&) = delete;
    LockReleasedHere& operator=(const LockReleasedHere&) = delete;

private:
    PyThreadState* state_;
};

// The thread count n names, through __index__ (whose errors pass through); a
// count beyond int is out of range as any other.
int thread_count(const py::handle& n) {
    const auto value = py::reinterpret_steal<py::object>(PyNumber_Index(n.ptr()));
    if (!value) throw py::error_already_set();
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
    if (overflow != 0 || !std::in_range<int>(v)) throw py::value_error(tavrel::thread_count_error(std::string(py::str(value))));
    return static_cast<int>(v);
}

// Large operations release the interpreter's lock while their kernels run,
// and may spread them over the library's worker threads.
void register_threads(py::module_& m) {
    tavrel::set_lock_hooks([]() -> void* { return PyEval_SaveThread(); }, take_lock_back);
    m.def("get_num_threads", &tavrel::num_threads,
          "The number of threads large operations use, the calling thread included.");
    m.def(
        "set_num_threads",
        [](const Annotated<"typing.SupportsIndex">& n) {
            const int threads = thread_count(n);
            // Waits for an operation of another thread that uses the pool.
            const LockReleasedHere unlocked;
            tavrel::set_num_threads(threads);
        },
        py::arg("n"),
        "Sets the number of threads large operations use; 1 runs them on the calling thread. The default is "
        "TAVREL_NUM_THREADS from the environment, or else the number of CPUs the process may run on.");
}

}  // namespace
}  // namespace pytavrel

PYBIND11_MODULE(_pytavrel, m) {
    using namespace pytavrel;
    m.doc() = "Non-contiguous (Tavrel) Array Classes.";
    register_dtype(m);
    // Components are converted as Python floats and stored at the component's precision.
    register_vector2<tavrel::Float2, float>(m, "Float2", "A simple 2 float vector.");
    register_vector3<tavrel::Float3, float>(m, "Float3", "A simple 3 float vector.");
    register_vector4<tavrel::Float4, float>(m, "Float4", "A simple 4 float vector.");
    register_vector2<tavrel::Double2, double>(m, "Double2", "A simple 2 double vector.");
    register_vector3<tavrel::Double3, double>(m, "Double3", "A simple 3 double vector.");
    register_vector4<tavrel::Double4, double>(m, "Double4", "A simple 4 double vector.");
    register_tavrel_classes(m);
    register_soarray_classes(m);
    register_buffer_unpickling(m);
    register_operand_type_error(m);
    register_threads(m);
    route_module_argument_errors(m);
    register_with_dask(m);
}
