// The one file of the precompiled header targets (ka_core_test_pch, ka_gui_test_pch): a target
// needs a file of its own to compile besides the header; this one adds nothing.
