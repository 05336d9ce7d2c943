#include "WavExport.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <stop_token>
#include <thread>
#include <tuple>
#include <vector>

#include "BuiltInSynth.h"
#include "MasterStage.h"
#include "MidiMessage.h"
#include "OutputError.h"
#include "OutputFile.h"
#include "PlayRules.h"
#include "WorkThreads.h"

namespace tindral {

namespace {

constexpr int kBytesPerSample = 2;
constexpr int kBytesPerFrame = kWavChannels * kBytesPerSample;
constexpr std::int64_t kHeaderBytes = 44;
// FluidSynth computes sound in blocks of this many frames and applies a message at the start
// of the next block it computes; it has no finer timing.
constexpr std::int64_t kSynthBlockFrames = 64;
// The piece is rendered, its notes dealt to the synthesizers, and mixed in chunks of this many
// frames: a whole number of blocks, about 0.19 s.
constexpr std::int64_t kChunkFrames = 128 * kSynthBlockFrames;
// A chunk's notes are dealt by the synthesizers' voices this many chunks earlier, so a
// synthesizer can run up to this many chunks ahead of the slowest one.
constexpr std::int64_t kDealLag = 3;
// Chunks each synthesizer can hold unmixed: the lead it may take, and the one being mixed.
constexpr std::int64_t kSlots = kDealLag + 2;
// What a note adds to its synthesizer's voices, as a guess until the synthesizer is asked:
// most General MIDI instruments are recorded in stereo, one voice a side.
constexpr int kVoicesPerNote = 2;

static_assert(BuiltInSynth::kSampleRate == kWavSampleRate);

void PutLittleEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// -1.0 to 1.0 full scale to a 16-bit sample, rounded; no dither, so silence is 0. The master
// stage keeps the sound below full scale; the clamp is only the conversion's own guard.
std::uint16_t ToSample(float x) {
  const float scaled = std::clamp(x, -1.0f, 1.0f) * 32767.0f;
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lrint(scaled)));
}

// A message of one row, with what puts it in the order one synthesizer playing every row gets
// them: by time; at one moment, rows (channels) in order, each row's messages in the order it
// sends them (so a note off comes before the next note on of the same key).
struct RowMessage {
  std::int64_t ms;
  int channel;
  std::size_t seq;  // its place in the row's schedule
  std::uint32_t message;

  friend bool operator>(const RowMessage& a, const RowMessage& b) {
    return std::tie(a.ms, a.channel, a.seq) > std::tie(b.ms, b.channel, b.seq);
  }
};

// The piece as the synthesizers get it: program changes go to each of them, so each has the
// right instrument on every channel; a note (its note on and note off) goes to one.
struct Piece {
  struct Note {
    RowMessage on, off;
  };
  std::vector<RowMessage> programs;
  std::vector<Note> notes;  // by start
};

Piece ReadPiece(const RowSet& rows, const std::vector<TimedMessage>& clicks) {
  Piece piece;
  for (std::size_t r = 0; r <= rows.size(); ++r) {
    const bool clicking = r == rows.size();  // the clicks last, as one more row
    if (!clicking && (!rows[r].Reading() || rows[r].Reading()->LengthMs() == 0)) continue;
    if (clicking && clicks.empty()) continue;
    const auto schedule = clicking ? clicks : RowSchedule(rows[r]);
    auto at = [&](std::size_t i) {
      const std::uint32_t m = schedule[i].message;
      return RowMessage{schedule[i].ms, midi::Status(m) & midi::kChannelMask, i, m};
    };
    // Each note on is paired with the next note off of its key: a row sounds a key once at a
    // time (a chord's keys on their lines, the notes of one line one after the other).
    std::array<std::optional<std::size_t>, 128> open;
    for (std::size_t i = 0; i < schedule.size(); ++i) {
      const std::uint32_t m = schedule[i].message;
      const std::uint8_t status = midi::Status(m) & midi::kStatusMask;
      const std::uint8_t key = midi::Data1(m) & midi::kMaxDataByte;
      if (status == midi::kNoteOnStatus) {
        open[key] = i;
      } else if (status == midi::kNoteOffStatus) {
        if (open[key]) piece.notes.push_back({at(*open[key]), at(i)});
        open[key].reset();
      } else {
        piece.programs.push_back(at(i));
      }
    }
  }
  std::stable_sort(piece.notes.begin(), piece.notes.end(),
                   [](const Piece::Note& a, const Piece::Note& b) { return a.on.ms < b.on.ms; });
  return piece;
}

// The block boundary on which a message at `ms` takes effect: the one nearest its exact frame,
// at most 32 frames (0.73 ms) away; the end of the piece at the latest.
std::int64_t BlockOf(std::int64_t ms, std::int64_t frames) {
  const std::int64_t nearest =
      (FrameOfMs(ms) + kSynthBlockFrames / 2) / kSynthBlockFrames * kSynthBlockFrames;
  return std::min(nearest, frames);
}

// One synthesizer and the messages given to it, rendering the piece from its start in steps.
//
// With `skipSilence`, a synthesizer that has settled into silence is not computed while it
// stays silent: its frames are mixed as the values it would give. What it gives then is known
// exactly: once its voices are all finished, its reverb and chorus still compute, with a small
// offset that FluidSynth adds against denormal numbers, and within a few seconds every one of
// their delay lines holds the same value throughout, so the output stays one constant pair of
// samples (measured: about -1e-8, the same whatever played before) until a note comes; their
// modulators move the delay lines' read positions, but reading between equal values gives that
// value. The modulators' phases do go on with time, and a note's reverb follows them, so a
// skipped synthesizer that gets a note again first computes the frames it skipped (without
// their sound, which is that constant): from there it is in the very state it would have had,
// and the file is the same to the byte as without skipping. What is saved is the
// silence after a synthesizer's last note, and the whole of a synthesizer that never gets one.
class PartRenderer {
 public:
  PartRenderer(const std::string& soundFont, std::int64_t frames, bool skipSilence)
      : synth_(soundFont, BuiltInSynth::Audio::kNone), frames_(frames), skipSilence_(skipSilence) {}

  void Queue(const RowMessage& m) { pending_.push(m); }
  int ActiveVoices() const { return synth_.ActiveVoices(); }
  std::int64_t ComputedFrames() const { return computed_; }
  // Frames handed out as the silence they were known to be, without computing them then.
  std::int64_t SilentFrames() const { return silent_; }

  // Renders the frames from where it stopped up to `end` into `left` and `right`, stopping
  // at each block boundary where a message takes effect.
  void RenderTo(std::int64_t end, float* left, float* right) {
    const std::int64_t first = done_;
    if (skipSilence_ && Settled()) {
      // With no voice sounding, what else there is to play (program changes, the note offs of
      // notes that have died away) changes the channels only, whenever it comes: it is played
      // at once, and only a note ends the silence.
      while (!pending_.empty() && BlockOf(pending_.top().ms, frames_) < end &&
             !StartsNote(pending_.top().message)) {
        synth_.Send(pending_.top().message);
        pending_.pop();
      }
      if (pending_.empty() || BlockOf(pending_.top().ms, frames_) >= end) {
        std::fill(left, left + (end - first), quietLeft_);
        std::fill(right, right + (end - first), quietRight_);
        silent_ += end - first;
        done_ = end;
        return;
      }
    }
    CatchUp();
    while (done_ < end) {
      while (!pending_.empty() && BlockOf(pending_.top().ms, frames_) <= done_) {
        synth_.Send(pending_.top().message);
        pending_.pop();
      }
      std::int64_t stop = end;
      if (!pending_.empty()) stop = std::min(stop, BlockOf(pending_.top().ms, frames_));
      synth_.Render(left + (done_ - first), right + (done_ - first),
                    static_cast<int>(stop - done_));
      done_ = stop;
    }
    computed_ = done_;
    if (skipSilence_) TrackQuiet(left, right, end - first);
  }

 private:
  // Output that has been one constant pair of samples this long (1 s: over thirty times the
  // longest delay line of the reverb and the chorus) comes from delay lines that are all at
  // that one value.
  static constexpr std::int64_t kSettledFrames = kWavSampleRate;

  static bool StartsNote(std::uint32_t message) {
    return (midi::Status(message) & midi::kStatusMask) == midi::kNoteOnStatus &&
           (midi::Data2(message) & midi::kMaxDataByte) > 0;
  }

  bool Settled() const { return quietFrames_ >= kSettledFrames && synth_.ActiveVoices() == 0; }

  // Computes the frames skipped so far, so that the synthesizer's effects are where they would
  // be; their sound (the constant mixed in their place) is not kept.
  void CatchUp() {
    if (computed_ == done_) return;
    std::vector<float> left(kChunkFrames), right(kChunkFrames);
    while (computed_ < done_) {
      const std::int64_t count = std::min(kChunkFrames, done_ - computed_);
      synth_.Render(left.data(), right.data(), static_cast<int>(count));
      computed_ += count;
    }
  }

  // Follows how long the output has been one pair of samples, to the bit.
  void TrackQuiet(const float* left, const float* right, std::int64_t count) {
    for (std::int64_t f = 0; f < count; ++f) {
      if (std::bit_cast<std::uint32_t>(left[f]) == std::bit_cast<std::uint32_t>(quietLeft_) &&
          std::bit_cast<std::uint32_t>(right[f]) == std::bit_cast<std::uint32_t>(quietRight_)) {
        ++quietFrames_;
      } else {
        quietLeft_ = left[f];
        quietRight_ = right[f];
        quietFrames_ = 1;
      }
    }
  }

  BuiltInSynth synth_;
  std::int64_t frames_;
  bool skipSilence_;
  std::priority_queue<RowMessage, std::vector<RowMessage>, std::greater<>> pending_;
  std::int64_t done_ = 0;      // frames handed out
  std::int64_t computed_ = 0;  // frames the synthesizer computed: done_, or fewer while skipping
  std::int64_t silent_ = 0;    // frames handed out while skipping
  float quietLeft_ = 0, quietRight_ = 0;  // the last frame computed
  std::int64_t quietFrames_ = 0;          // how many frames in a row ended with that one
};

// `count` synthesizers, opened one after another (about a tenth of a second each): FluidSynth's
// set-up of a synthesizer is not safe to run on two threads at once.
std::vector<std::unique_ptr<PartRenderer>> OpenRenderers(int count, std::int64_t frames,
                                                        bool skipSilence) {
  const std::string soundFont = BuiltInSynth::FindSoundFont();
  std::vector<std::unique_ptr<PartRenderer>> renderers;
  try {
    for (int i = 0; i < count; ++i)
      renderers.push_back(std::make_unique<PartRenderer>(soundFont, frames, skipSilence));
  } catch (const OutputError& e) {
    throw ExportError(std::string("the built-in synthesizer: ") + e.what());
  }
  return renderers;
}

// Renders the piece with several synthesizers on `threads` threads (each thread renders a
// chunk of whichever synthesizer is furthest behind, see Run), and mixes them chunk by chunk. Each note goes
// to the synthesizer with the fewest voices (what rendering costs), so that they take equally
// long. A synthesizer may run a few chunks ahead of the others, so one whose processor is
// briefly busy with other work does not hold the rest up at every chunk; the notes are dealt by
// voice counts taken kDealLag chunks back, so the result depends neither on that timing nor on
// the number of threads.
class Ensemble {
 public:
  Ensemble(const Piece& piece, std::vector<std::unique_ptr<PartRenderer>> parts,
           std::int64_t frames, int threads)
      : piece_(piece),
        parts_(std::move(parts)),
        frames_(frames),
        chunks_((frames + kChunkFrames - 1) / kChunkFrames),
        slots_(parts_.size(), std::vector<float>(2 * kSlots * kChunkFrames)),
        voicesAfter_(parts_.size(), std::vector<int>(chunks_)),
        notesDealt_(parts_.size(), std::vector<int>(chunks_)),
        dealt_(parts_.size()),
        rendered_(parts_.size()),
        busy_(parts_.size()) {
    for (const RowMessage& m : piece_.programs)
      for (auto& part : parts_) part->Queue(m);
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(threads, 1)), parts_.size());
    for (std::size_t t = 0; t < count; ++t)
      threads_.emplace_back([this](const std::stop_token& stop) { Run(stop); });
  }

  Ensemble(const Ensemble&) = delete;
  Ensemble& operator=(const Ensemble&) = delete;

  std::int64_t Chunks() const { return chunks_; }

  // What the synthesizers did, once every chunk is mixed.
  RenderWork Work() const {
    RenderWork work;
    for (const auto& part : parts_) {
      work.computedFrames += part->ComputedFrames();
      work.silentFrames += part->SilentFrames();
    }
    return work;
  }

  // Waits until every synthesizer has rendered chunk `k` (in order, from 0), mixes them, runs
  // the master stage on the mix, and hands what of it belongs in the file to `sink`: the stage
  // is late by its latency, so its first frames are dropped (and as many more were rendered at
  // the end) to keep every note at its time.
  void MixChunk(std::int64_t k, const RenderSink& sink) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] {
        return std::all_of(rendered_.begin(), rendered_.end(),
                           [k](std::int64_t r) { return r > k; });
      });
    }
    const std::int64_t first = k * kChunkFrames;
    const std::int64_t length = std::min(kChunkFrames, frames_ - first);
    const std::size_t at = static_cast<std::size_t>(k % kSlots) * 2 * kChunkFrames;
    for (std::int64_t f = 0; f < length; ++f) {
      float l = 0, r = 0;
      for (const auto& slot : slots_) {
        l += slot[at + f];
        r += slot[at + kChunkFrames + f];
      }
      mixLeft_[f] = l;
      mixRight_[f] = r;
    }
    {
      std::lock_guard lock(mutex_);
      mixed_ = k + 1;
    }
    changed_.notify_all();

    // The stage learns of each note where the synthesizers start it.
    std::int64_t done = 0;
    while (done < length) {
      std::int64_t stop = length;
      while (nextStarted_ < piece_.notes.size()) {
        const RowMessage& on = piece_.notes[nextStarted_].on;
        const std::int64_t block = BlockOf(on.ms, frames_) - first;
        if (block > done) {
          stop = std::min(stop, block);
          break;
        }
        stage_.NoteStarted(on.channel, midi::Data2(on.message) & midi::kMaxDataByte);
        ++nextStarted_;
      }
      stage_.Process(&mixLeft_[done], &mixRight_[done], static_cast<int>(stop - done));
      done = stop;
    }
    const std::int64_t from = std::clamp<std::int64_t>(stage_.LatencyFrames() - first, 0, length);
    if (from < length) sink(&mixLeft_[from], &mixRight_[from], length - from);
  }

 private:
  // A thread of work: renders the next chunk of one synthesizer after another, always of the
  // one furthest behind among those that no other thread is rendering and whose next chunk can
  // be rendered now, until every chunk is rendered or `stop` is requested. So every thread has
  // work while there is any, however the sound is shared out (one busy row's notes go to
  // several synthesizers), and no synthesizer is rendered by two threads at once. The one that
  // is furthest behind can always go on: what it waits for (the chunk kDealLag back rendered,
  // the chunk kSlots back mixed) is done.
  void Run(const std::stop_token& stop) {
    for (;;) {
      std::size_t p = 0;
      std::int64_t k = 0;
      {
        std::unique_lock lock(mutex_);
        std::optional<std::size_t> next;
        if (!changed_.wait(lock, stop, [&] {
              next = NextPart();
              return next || AllRendered();
            }))
          return;
        if (!next) return;
        p = *next;
        k = rendered_[p];
        busy_[p] = true;
        if (chunksDealt_ == k) Deal(k);
        for (const RowMessage& m : dealt_[p]) parts_[p]->Queue(m);
        dealt_[p].clear();
      }
      const std::size_t at = static_cast<std::size_t>(k % kSlots) * 2 * kChunkFrames;
      parts_[p]->RenderTo(std::min((k + 1) * kChunkFrames, frames_), &slots_[p][at],
                          &slots_[p][at + kChunkFrames]);
      {
        std::lock_guard lock(mutex_);
        voicesAfter_[p][k] = parts_[p]->ActiveVoices();
        rendered_[p] = k + 1;
        busy_[p] = false;
      }
      changed_.notify_all();
    }
  }

  // The synthesizer to render a chunk of next: of those no thread is rendering, whose notes of
  // their next chunk are dealt or can be, and whose slot for it is free, the one furthest
  // behind (the first of them). None when there is none. Under mutex_.
  std::optional<std::size_t> NextPart() const {
    std::optional<std::size_t> best;
    for (std::size_t p = 0; p < parts_.size(); ++p) {
      const std::int64_t k = rendered_[p];
      if (busy_[p] || k == chunks_ || k - mixed_ >= kSlots) continue;
      if (chunksDealt_ <= k && !CanDeal(k)) continue;
      if (!best || k < rendered_[*best]) best = p;
    }
    return best;
  }

  bool AllRendered() const {
    return std::all_of(rendered_.begin(), rendered_.end(), [this](std::int64_t r) { return r == chunks_; });
  }

  // Whether every synthesizer has rendered the chunk whose voice counts deal chunk `k`.
  bool CanDeal(std::int64_t k) const {
    return std::all_of(rendered_.begin(), rendered_.end(),
                       [k](std::int64_t r) { return r > k - kDealLag; });
  }

  // Deals the notes that start in chunk `k`: each to the synthesizer with the fewest voices
  // (those it had kDealLag chunks back, with the notes dealt to it since). The percussion row
  // stays whole on the first synthesizer: its drum kits silence one sound with another (closed
  // hi-hat stops open hi-hat), which works only within one synthesizer. Under mutex_.
  void Deal(std::int64_t k) {
    std::vector<int> voices(parts_.size());
    for (std::size_t p = 0; p < parts_.size(); ++p) {
      voices[p] = k >= kDealLag ? voicesAfter_[p][k - kDealLag] : 0;
      for (std::int64_t j = std::max<std::int64_t>(0, k - kDealLag + 1); j < k; ++j)
        voices[p] += kVoicesPerNote * notesDealt_[p][j];
    }
    const std::int64_t end = std::min((k + 1) * kChunkFrames, frames_);
    for (; nextNote_ < piece_.notes.size() && BlockOf(piece_.notes[nextNote_].on.ms, frames_) < end;
         ++nextNote_) {
      const Piece::Note& note = piece_.notes[nextNote_];
      const std::size_t to =
          note.on.channel == kPercussionRow
              ? 0
              : static_cast<std::size_t>(std::min_element(voices.begin(), voices.end()) -
                                         voices.begin());
      voices[to] += kVoicesPerNote;
      ++notesDealt_[to][k];
      dealt_[to].push_back(note.on);
      dealt_[to].push_back(note.off);
    }
    chunksDealt_ = k + 1;
  }

  const Piece& piece_;
  std::vector<std::unique_ptr<PartRenderer>> parts_;
  const std::int64_t frames_;
  const std::int64_t chunks_;
  // Per synthesizer, kSlots chunks, each its left then its right channel; chunk k in slot
  // k % kSlots. Written by the synthesizer's thread, read by MixChunk.
  std::vector<std::vector<float>> slots_;

  std::mutex mutex_;  // guards what follows
  std::condition_variable_any changed_;
  std::vector<std::vector<int>> voicesAfter_;  // [synthesizer][chunk]: voices at its end
  std::vector<std::vector<int>> notesDealt_;   // [synthesizer][chunk]: notes starting in it
  std::vector<std::vector<RowMessage>> dealt_;  // [synthesizer]: dealt, not yet queued
  std::vector<std::int64_t> rendered_;         // [synthesizer]: chunks rendered
  std::vector<char> busy_;                     // [synthesizer]: a thread is rendering it
  std::size_t nextNote_ = 0;
  std::int64_t chunksDealt_ = 0;
  std::int64_t mixed_ = 0;  // chunks mixed

  // Used by MixChunk only (the thread that writes the file).
  MasterStage stage_{kWavSampleRate};
  std::size_t nextStarted_ = 0;  // the first note the stage has not been told of
  std::vector<float> mixLeft_ = std::vector<float>(kChunkFrames);
  std::vector<float> mixRight_ = std::vector<float>(kChunkFrames);

  std::vector<std::jthread> threads_;  // last: they stop and end before the rest goes
};

}  // namespace

std::string WavHeader(std::int64_t frames) {
  const std::uint64_t dataBytes = static_cast<std::uint64_t>(frames) * kBytesPerFrame;
  std::string h;
  h += "RIFF";
  PutLittleEndian(h, dataBytes + kHeaderBytes - 8, 4);
  h += "WAVEfmt ";
  PutLittleEndian(h, 16, 4);  // size of the format chunk
  PutLittleEndian(h, 1, 2);   // PCM
  PutLittleEndian(h, kWavChannels, 2);
  PutLittleEndian(h, kWavSampleRate, 4);
  PutLittleEndian(h, kWavSampleRate * kBytesPerFrame, 4);
  PutLittleEndian(h, kBytesPerFrame, 2);
  PutLittleEndian(h, 8 * kBytesPerSample, 2);
  h += "data";
  PutLittleEndian(h, dataBytes, 4);
  return h;
}

void Interleave(const float* left, const float* right, std::int64_t frames,
                std::vector<float>& into) {
  into.resize(static_cast<std::size_t>(frames) * kWavChannels);
  for (std::int64_t f = 0; f < frames; ++f) {
    into[static_cast<std::size_t>(2 * f)] = left[f];
    into[static_cast<std::size_t>(2 * f + 1)] = right[f];
  }
}

void AppendWavSamples(std::string& bytes, const float* interleaved, std::int64_t frames) {
  const std::int64_t samples = frames * kWavChannels;
  bytes.reserve(bytes.size() + static_cast<std::size_t>(samples) * kBytesPerSample);
  for (std::int64_t i = 0; i < samples; ++i)
    PutLittleEndian(bytes, ToSample(interleaved[i]), kBytesPerSample);
}

std::int16_t ToWavSample(float x) { return static_cast<std::int16_t>(ToSample(x)); }

RenderWork RenderRows(const RowSet& rows, int synths, const RenderSink& sink,
                      const std::vector<TimedMessage>& clicks, bool skipSilence) {
  const std::int64_t frames = WavFrameCount(PieceLengthMs(rows));
  const Piece piece = ReadPiece(rows, clicks);
  // How the notes are dealt, and so the file's every byte, follows the number of synthesizers:
  // it is the machine's count of processors, whatever share of them this process may use, so
  // that one score gives one file on a machine. The threads follow what the process may use.
  if (synths <= 0) synths = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  synths = std::clamp(synths, 1, std::max(1, static_cast<int>(piece.notes.size())));
  // The master stage's latency more, dropped from the start of the file.
  const std::int64_t rendered = frames + MasterStage(kWavSampleRate).LatencyFrames();
  Ensemble ensemble(piece, OpenRenderers(synths, rendered, skipSilence), rendered, UsableProcessors());
  for (std::int64_t k = 0; k < ensemble.Chunks(); ++k) ensemble.MixChunk(k, sink);
  return ensemble.Work();
}

void RequireWavLength(std::int64_t frames, const std::string& output) {
  if (frames * kBytesPerFrame + kHeaderBytes > std::numeric_limits<std::uint32_t>::max())
    throw ExportError(output + ": the piece is too long for a WAV file (over 6 hours)");
}

void ExportWav(const RowSet& rows, const ExportSettings& options, int synths,
               ExportProgress* progress) {
  const std::int64_t frames = WavFrameCount(PieceLengthMs(rows));
  RequireWavLength(frames, options.output);
  OutputFile out(options.output, options.accepts);
  out.Write(WavHeader(frames));
  std::vector<float> interleaved;
  std::string bytes;
  std::int64_t written = 0;
  ReportProgress(progress, 0);
  RenderRows(rows, synths, [&](const float* left, const float* right, std::int64_t count) {
    Interleave(left, right, count, interleaved);
    bytes.clear();
    AppendWavSamples(bytes, interleaved.data(), count);
    out.Write(bytes);
    written += count;
    ReportProgress(progress, static_cast<double>(written) / static_cast<double>(frames));
  }, ClickSchedule(rows, options));
  out.Commit();
}

}  // namespace tindral
