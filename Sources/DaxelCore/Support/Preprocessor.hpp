#pragma once
// Preprocessor helpers: argument counting and a for-each over up to 64 arguments.

#define DAXEL_PP_EXPAND(x) x
#define DAXEL_PP_CAT_(a, b) a##b
#define DAXEL_PP_CAT(a, b) DAXEL_PP_CAT_(a, b)
#define DAXEL_PP_NARG(...) DAXEL_PP_NARG_(__VA_ARGS__ __VA_OPT__(, ) DAXEL_PP_RSEQ())
#define DAXEL_PP_NARG_(...) DAXEL_PP_EXPAND(DAXEL_PP_ARG_N(__VA_ARGS__))
#define DAXEL_PP_ARG_N(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, \
                       _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, _37, _38,   \
                       _39, _40, _41, _42, _43, _44, _45, _46, _47, _48, _49, _50, _51, _52, _53, _54, _55, _56,   \
                       _57, _58, _59, _60, _61, _62, _63, _64, N, ...)                                             \
    N
#define DAXEL_PP_RSEQ()                                                                                           \
    64, 63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40, 39, 38, \
        37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, \
        11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0

// DAXEL_PP_FOR_EACH(M, a, b, c) -> M(a) M(b) M(c)  (up to 64 arguments)
// Qt's meta-object compiler reads our headers only for their QObject classes, which never need
// these expansions; its preprocessor takes about a second over each one of them, a minute over a
// view model's headers, so under it the for-each expands to nothing.
#ifdef Q_MOC_RUN
#define DAXEL_PP_FOR_EACH(M, ...)
#else
#define DAXEL_PP_FOR_EACH(M, ...) __VA_OPT__(DAXEL_PP_FE_EXPAND(DAXEL_PP_FE_HELPER(M, __VA_ARGS__)))
#define DAXEL_PP_FE_EXPAND(...) DAXEL_PP_FE_EXPAND4(DAXEL_PP_FE_EXPAND4(DAXEL_PP_FE_EXPAND4(DAXEL_PP_FE_EXPAND4(__VA_ARGS__))))
#define DAXEL_PP_FE_EXPAND4(...) DAXEL_PP_FE_EXPAND3(DAXEL_PP_FE_EXPAND3(DAXEL_PP_FE_EXPAND3(DAXEL_PP_FE_EXPAND3(__VA_ARGS__))))
#define DAXEL_PP_FE_EXPAND3(...) DAXEL_PP_FE_EXPAND2(DAXEL_PP_FE_EXPAND2(DAXEL_PP_FE_EXPAND2(DAXEL_PP_FE_EXPAND2(__VA_ARGS__))))
#define DAXEL_PP_FE_EXPAND2(...) DAXEL_PP_FE_EXPAND1(DAXEL_PP_FE_EXPAND1(DAXEL_PP_FE_EXPAND1(DAXEL_PP_FE_EXPAND1(__VA_ARGS__))))
#define DAXEL_PP_FE_EXPAND1(...) __VA_ARGS__
#define DAXEL_PP_FE_HELPER(M, a1, ...) M(a1) __VA_OPT__(DAXEL_PP_FE_AGAIN DAXEL_PP_PARENS(M, __VA_ARGS__))
#define DAXEL_PP_PARENS ()
#define DAXEL_PP_FE_AGAIN() DAXEL_PP_FE_HELPER
#endif

#define DAXEL_PP_UNPAREN(...) __VA_ARGS__
