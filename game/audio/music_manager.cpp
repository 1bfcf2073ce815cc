/*
 * Plays one music track at a time on a single looping source, with eased fades. The static
 * MusicManager functions forward to a MusicPlayer on an object that is created on first use and
 * kept across scene loads. playMusic and stopMusic mostly record a status, durations and a start
 * time; Update then moves the source's volume and swaps clips when a fade-out ends. `volume` is
 * the level the fades work with, while the source's own volume is what is heard at the moment.
 */
#include "game/audio/music_manager.h"

#include "engine/io/resources.h"

namespace tidewing {

using engine::Time;

engine::AudioSource* MusicPlayer::source() const { return GetComponent<engine::AudioSource>(); }

// Eases from b to b + c over d seconds, slow at both ends. With b 0, c 0.6 and d 2, it gives
// 0.0375 at t 0.5, 0.3 at t 1 and 0.6 at t 2. Past d the curve overshoots, so callers must end the
// fade themselves.
float MusicPlayer::cubicInOut(float t, float b, float c, float d) {
  if (d <= 0.0f) return b + c;  // a zero-length fade is already over
  float u = t / (d / 2.0f);
  if (u < 1.0f) return c / 2.0f * u * u * u + b;
  float w = u - 2.0f;
  return c / 2.0f * (w * w * w + 2.0f) + b;
}

void MusicPlayer::playMusic(std::shared_ptr<engine::AudioClip> a, float fadeOutTime, float fadeInTime) {
  engine::AudioSource* s = source();
  if (!s || !a) return;
  // Into the name's own room: a track change in play allocates nothing.
  gameObject().name.assign("Music Emitter - ").append(a->name());
  // A sounding track has to fade out first, so the new clip waits in nextclip until Update swaps
  // it in.
  if (s->isPlaying()) {
    fadeOut = fadeOutTime;
    fadeIn = fadeInTime;
    nextclip = std::move(a);
    status = MusicPlayerStatus::FadingOut;
  } else {
    fadeIn = fadeInTime;
    // Silent before Play, or the track would be heard at its old level until the first fade step.
    s->volume = 0.0f;
    s->clip = std::move(a);
    s->Play();
    status = MusicPlayerStatus::FadingIn;
  }
  fadeStart = Time::time();
}

// The source is not stopped here but in Update, so even a zero fade takes effect only at the next
// Update.
void MusicPlayer::stopMusic(float fadeOutTime) {
  fadeOut = fadeOutTime;
  status = MusicPlayerStatus::FadingOut;
  fadeStart = Time::time();
}

void MusicPlayer::setMusicVolume(float v, float duration) {
  volume = engine::math::Clamp01(v);
  engine::AudioSource* s = source();
  smoothVolumeBeginValue = s ? s->volume : 0.0f;
  smoothVolumeDuration = duration;
  smoothVolumeStart = Time::time();
  if (duration > 0.0f) smoothVolume = true;
  // A zero duration acts at once only outside a fade; during one, Update picks up the new `volume`
  // by itself.
  if (duration == 0.0f && status == MusicPlayerStatus::Playing && s) s->volume = volume;
}

void MusicPlayer::pauseMusic() {
  if (engine::AudioSource* s = source()) s->Pause();
}

void MusicPlayer::unpauseMusic() {
  engine::AudioSource* s = source();
  if (s && !s->isPlaying()) s->UnPause();
}

void MusicPlayer::Update() {
  engine::AudioSource* s = source();
  if (!s) return;
  float now = Time::time();
  // A fade and a volume glide would both write the source's volume, so the glide is dropped in
  // favour of the fade.
  if (smoothVolume && (status == MusicPlayerStatus::FadingOut || status == MusicPlayerStatus::FadingIn)) {
    smoothVolume = false;
  } else if (smoothVolume) {
    float e = now - smoothVolumeStart;
    float b0 = smoothVolumeBeginValue;
    if (volume > b0) s->volume = b0 + cubicInOut(e, 0.0f, volume - b0, smoothVolumeDuration);
    if (volume < b0) s->volume = b0 - cubicInOut(e, 0.0f, b0 - volume, smoothVolumeDuration);
    // The easing may have run past its end by now, so the exact target is written.
    if (now > smoothVolumeStart + smoothVolumeDuration) {
      s->volume = volume;
      smoothVolume = false;
    }
  }
  if (status == MusicPlayerStatus::FadingIn) {
    if (now < fadeStart + fadeIn) {
      s->volume = cubicInOut(now - fadeStart, 0.0f, volume, fadeIn);
    } else {
      s->volume = volume;
      status = MusicPlayerStatus::Playing;
    }
  } else if (status == MusicPlayerStatus::FadingOut) {
    if (now < fadeStart + fadeOut) {
      s->volume = volume - cubicInOut(now - fadeStart, 0.0f, volume, fadeOut);
    } else {
      s->Stop();
      s->volume = 0.0f;
      // Playing is also the resting status after a stop, so it does not prove that a track is
      // sounding.
      status = MusicPlayerStatus::Playing;
      if (nextclip) {
        s->clip = std::move(nextclip);
        nextclip.reset();
        s->Play();
        // The fade-in is timed from the swap, not from the play call: with fades of 1 and 2
        // seconds, a track requested at 10 starts at about 11 and is full at about 13.
        fadeStart = now;
        status = MusicPlayerStatus::FadingIn;
      }
    }
  }
}

engine::GameObject& MusicManager::getMusicEmitter() {
  if (!me) {
    engine::GameObject& go = engine::GameObject::Create("Music Emitter");
    auto& source = go.AddComponent<engine::AudioSource>();
    source.loop = true;
    source.playOnAwake = false;
    source.channel = engine::AudioChannel::Music;
    // Keeps the emitter through a scene change, so music carries on across it.
    engine::DontDestroyOnLoad(go);
    mp = &go.AddComponent<MusicPlayer>();
    me = &go;
  }
  return *me;
}

MusicPlayer& MusicManager::getMusicPlayer() {
  // Creating the emitter already sets mp; the lookup and AddComponent below serve an emitter that
  // exists while mp is empty.
  if (!mp) {
    engine::GameObject& go = getMusicEmitter();
    mp = go.GetComponent<MusicPlayer>();
    if (!mp) mp = &go.AddComponent<MusicPlayer>();
  }
  return *mp;
}

void MusicManager::play(std::string_view name, float fadeOut, float fadeIn) {
  auto clip = engine::Resources::Load<engine::AudioClip>(name);
  // Returning before the player is touched leaves the current track playing.
  if (!clip) {
    engine::Log::Warning("Could not find music \"{}\" in Resources folder.", name);
    return;
  }
  play(std::move(clip), fadeOut, fadeIn);
}

void MusicManager::play(std::shared_ptr<engine::AudioClip> clip, float fadeOut, float fadeIn) {
  getMusicPlayer().playMusic(std::move(clip), fadeOut, fadeIn);
}

void MusicManager::stop(float fadeOut) { getMusicPlayer().stopMusic(fadeOut); }
void MusicManager::setVolume(float volume, float duration) { getMusicPlayer().setMusicVolume(volume, duration); }
void MusicManager::setLoop(bool t) {
  if (auto* s = getMusicEmitter().GetComponent<engine::AudioSource>()) s->loop = t;
}
void MusicManager::pause() { getMusicPlayer().pauseMusic(); }
void MusicManager::unpause() { getMusicPlayer().unpauseMusic(); }

}  // namespace tidewing
