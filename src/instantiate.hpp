// The six array types for explicit instantiation of the library's members.
#pragma once

#include "tavrel/array.hpp"

#define TAVREL_FOR_EACH_ARRAY(X)                \
    X(::tavrel::TavrelOffsetsPolicy, ::tavrel::OwnerPolicy) \
    X(::tavrel::TavrelOffsetsPolicy, ::tavrel::RefPolicy)   \
    X(::tavrel::TavrelOffsetsPolicy, ::tavrel::ViewPolicy)  \
    X(::tavrel::SOArrayPolicy, ::tavrel::OwnerPolicy)       \
    X(::tavrel::SOArrayPolicy, ::tavrel::RefPolicy)         \
    X(::tavrel::SOArrayPolicy, ::tavrel::ViewPolicy)

// Pairs of arrays of one layout: (layout, storage of the left, storage of the right).
#define TAVREL_FOR_EACH_ARRAY_PAIR_OF_LAYOUT(X, L) \
    X(L, ::tavrel::OwnerPolicy, ::tavrel::OwnerPolicy) \
    X(L, ::tavrel::OwnerPolicy, ::tavrel::RefPolicy)   \
    X(L, ::tavrel::OwnerPolicy, ::tavrel::ViewPolicy)  \
    X(L, ::tavrel::RefPolicy, ::tavrel::OwnerPolicy)   \
    X(L, ::tavrel::RefPolicy, ::tavrel::RefPolicy)     \
    X(L, ::tavrel::RefPolicy, ::tavrel::ViewPolicy)    \
    X(L, ::tavrel::ViewPolicy, ::tavrel::OwnerPolicy)  \
    X(L, ::tavrel::ViewPolicy, ::tavrel::RefPolicy)    \
    X(L, ::tavrel::ViewPolicy, ::tavrel::ViewPolicy)
#define TAVREL_FOR_EACH_ARRAY_PAIR(X)                                   \
    TAVREL_FOR_EACH_ARRAY_PAIR_OF_LAYOUT(X, ::tavrel::TavrelOffsetsPolicy) \
    TAVREL_FOR_EACH_ARRAY_PAIR_OF_LAYOUT(X, ::tavrel::SOArrayPolicy)
