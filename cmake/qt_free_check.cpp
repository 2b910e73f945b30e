// Compiled into the Qt-free targets: if any Qt header were reachable from their
// include path, the engine could start to depend on Qt without anyone noticing.
#if __has_include(<QtCore/qglobal.h>) || __has_include(<qglobal.h>)
#error "a Qt header is reachable from a Qt-free target"
#endif
