// Walking a key against the axes of a View: the View its basic entries
// select and the advanced index (or lone mask) over that View's axes.
#include "tavrel/key.hpp"

#include <string>

#include "operand.hpp"
#include "tavrel/element_access.hpp"

namespace tavrel {

namespace {

std::int64_t operand_ndim(const ArrayOperand& operand) {
    return std::visit([](const auto& view) { return view.ndim(); }, operand.view);
}

// Refuses a mask whose extents differ from those of the axes it indexes,
// from `reported_axis` on, with NumPy's error. As in NumPy, a mask axis of
// extent 0 matches an axis of any extent; true when the mask has one (and
// so selects nothing).
bool check_mask_extents(const ArrayOperand& mask, std::int64_t reported_axis, const std::int64_t* extents) {
    return std::visit(
        [&](const auto& m) {
            bool empty = false;
            for (std::int64_t k = 0; k < m.ndim(); ++k) {
                empty = empty || m.shape[k] == 0;
                if (m.shape[k] != extents[k] && m.shape[k] != 0)
                    throw std::out_of_range("boolean index did not match indexed array along axis " +
                                            std::to_string(reported_axis + k) + "; size of axis is " +
                                            std::to_string(extents[k]) +
                                            " but size of corresponding boolean axis is " + std::to_string(m.shape[k]));
            }
            return empty;
        },
        mask.view);
}

}  // namespace

void Key::add(const KeyEntry& entry) {
    if (count == kCapacity) throw std::out_of_range("Too many indices for array!");
    if (entry.kind == KeyEntry::ellipsis) {
        if (has_ellipsis) throw std::out_of_range("Index arguments can only contain one ellipsis!");
        has_ellipsis = true;
    }
    entries[count++] = entry;
    advanced = advanced || entry.kind == KeyEntry::positions || entry.kind == KeyEntry::mask;
    if (entry.kind != KeyEntry::ellipsis) consumed += entry.axes();
}

template <class View>
void Selection<View>::add_positions(std::int64_t axis, std::int64_t reported_axis, const ArrayOperand& positions) {
    const std::int64_t j = free_slot();
    ++advanced.count;
    advanced.axes[j] = axis;
    advanced.reported_axes[j] = reported_axis;
    operands_.push_back(positions);
}

template <class View>
void Selection<View>::add_integer(std::int64_t axis, std::int64_t reported_axis, std::int64_t value) {
    std::int64_t& held = integers_[free_slot()];
    held = value;
    add_positions(axis, reported_axis,
                  ArrayOperand(strided_view<TavrelOffsetsPolicy>(&held, DType::int64, 0, nullptr, nullptr, true)));
}

template <class View>
void Selection<View>::add_mask(std::int64_t axis, std::int64_t reported_axis, const ArrayOperand& mask) {
    const std::int64_t ndim = operand_ndim(mask);
    if (ndim == 0) {
        const bool selected = load<bool>(engine::element_address(engine::describe(mask), nullptr));
        const std::int64_t extent = selected ? 1 : 0, stride = 8;
        std::int64_t& zero = integers_[free_slot()];
        zero = 0;
        add_positions(axis, reported_axis,
                      ArrayOperand(strided_view<TavrelOffsetsPolicy>(&zero, DType::int64, 1, &extent, &stride, true)));
        return;
    }
    std::visit(
        [&](const auto& m) {
            auto columns = m.nonzero();
            for (std::int64_t k = 0; k < ndim; ++k) {
                add_positions(axis + k, reported_axis + k, ArrayOperand(columns[k]));
                held_.push_back(std::move(columns[k].owned_buffer));
            }
        },
        mask.view);
}

template <class View>
void select(const View& array, const Key& key, Selection<View>& out) {
    const std::int64_t ndim = array.ndim();
    key.check_named_axes(ndim);
    AxisDescr axes[kMaxAxes];
    std::int64_t unit_axes[kMaxAxes];
    std::int64_t units = 0;
    std::int64_t k = 0;  // the next axis of array
    std::int64_t r = 0;  // the next axis of the selected View
    auto whole = [&] {
        axes[k] = array.select_axis(k);
        ++k;
        ++r;
    };
    auto unit_axis = [&] {
        if (units == kMaxAxes) throw std::out_of_range("Too many indices for array!");
        unit_axes[units++] = r++;
    };
    // A single entry may name a first axis that a 0-axis array lacks.
    auto extent = [&] { return k < ndim ? array.shape[k] : 0; };
    // A mask alone among basic entries is read whole; with other advanced entries, as the positions it selects.
    // NumPy keeps the broadcast axes of the advanced entries where those stand
    // when no other entry (an empty ellipsis included) comes between them, and
    // puts them first otherwise.
    std::int64_t advanced_entries = 0;
    bool lone_mask = false;
    bool apart = false;
    for (std::int64_t i = 0, basic_since_advanced = 0; i < key.count; ++i) {
        const KeyEntry& entry = key.entries[i];
        if (entry.kind == KeyEntry::integer || entry.kind == KeyEntry::positions || entry.kind == KeyEntry::mask) {
            apart = apart || (advanced_entries > 0 && basic_since_advanced > 0);
            ++advanced_entries;
            basic_since_advanced = 0;
        } else {
            ++basic_since_advanced;
        }
        lone_mask = lone_mask || (entry.kind == KeyEntry::mask && entry.mask_axes > 0);
    }
    lone_mask = lone_mask && advanced_entries == 1;
    for (std::int64_t i = 0; i < key.count; ++i) {
        const KeyEntry& entry = key.entries[i];
        switch (entry.kind) {
            case KeyEntry::ellipsis:
                for (std::int64_t j = key.consumed; j < ndim; ++j) whole();
                break;
            case KeyEntry::newaxis:
                unit_axis();
                break;
            case KeyEntry::integer: {
                const IndexItem item = resolve_integer(entry.value, extent());
                if (key.advanced) {
                    out.add_integer(r, k, item.index);
                    whole();
                } else {
                    axes[k] = array.select_axis(k, &item);
                    ++k;
                }
                break;
            }
            case KeyEntry::slice: {
                const IndexItem item = resolve_slice(extent(), entry.bounds);
                if (k >= ndim) break;
                axes[k] = array.select_axis(k, &item);
                ++k;
                ++r;
                break;
            }
            case KeyEntry::positions:
                out.add_positions(r, k, *entry.array);
                whole();
                break;
            case KeyEntry::mask:
                if (entry.mask_axes == 0) {
                    out.add_mask(r, k, *entry.array);
                    unit_axis();
                    break;
                }
                // A mask read whole must have the extents of the axes it covers: an empty one is read as the
                // (no) positions it selects.
                if (const bool empty = check_mask_extents(*entry.array, k, &array.shape[k]); lone_mask && !empty) {
                    out.mask = entry.array;
                    out.mask_axis = r;
                } else {
                    out.add_mask(r, k, *entry.array);
                }
                for (std::int64_t j = 0; j < entry.mask_axes; ++j) whole();
                break;
        }
    }
    while (k < ndim) whole();
    out.view = array.template out_from_axes_ptr<View>(array.data, axes);
    if (units > 0) out.view = out.view.with_unit_axes(unit_axes, units);
    for (std::int64_t j = 0; j < out.advanced.count; ++j) out.advanced.positions[j] = &out.operands_[static_cast<std::size_t>(j)];
    out.advanced.result_axis = apart || out.advanced.count == 0 ? 0 : out.advanced.axes[0];
}

#define TAVREL_INSTANTIATE(View) template void select<View>(const View&, const Key&, Selection<View>&);
TAVREL_INSTANTIATE(TavrelView)
TAVREL_INSTANTIATE(SOArrayView)
#undef TAVREL_INSTANTIATE

}  // namespace tavrel
