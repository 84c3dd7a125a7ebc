// JavaScript the program links in. SDL's audio calls these two, but this emscripten does not pull
// them in by itself (opening audio would abort): a function that depends on them brings them.
mergeInto(LibraryManager.library, {
  spindrel_keep_sdl_audio_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  spindrel_keep_sdl_audio_helpers: function () {},
});
