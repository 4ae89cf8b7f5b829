#include "Support/TinyNetworks.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace teglo::testing {

namespace {

using DT = MLMultiArrayDataType;

MLFeatureDescription feat(std::string name, DT type, std::vector<int64_t> shape) {
    return {std::move(name), MLFeatureType::multiArray, {std::move(shape), type}};
}

std::shared_ptr<MLMultiArray> randomArray(std::vector<int64_t> shape, double scale, std::mt19937& random) {
    auto a = MLMultiArray::make(std::move(shape), DT::float32);
    std::normal_distribution<float> normal(0.0f, static_cast<float>(scale));
    auto* p = static_cast<float*>(a->dataPointer());
    for (int64_t i = 0; i < a->count(); ++i) p[i] = normal(random);
    return a;
}

const float* floats(const MLMultiArray& a) { return static_cast<const float*>(a.dataPointer()); }

// out[o] = Σ_i w[o][i] x[i] + b[o], the parameters row-major as the module holds them.
std::vector<float> affine(const float* x, int in, const MLMultiArray& w, const float* b, int out) {
    std::vector<float> y(static_cast<size_t>(out));
    const float* wp = floats(w);
    for (int o = 0; o < out; ++o) {
        double sum = b ? b[o] : 0.0;
        for (int i = 0; i < in; ++i) sum += static_cast<double>(wp[static_cast<size_t>(o) * in + i]) * x[i];
        y[static_cast<size_t>(o)] = static_cast<float>(sum);
    }
    return y;
}

std::vector<float> elementsOf(const MLMultiArray& a) {
    std::vector<float> v(static_cast<size_t>(a.count()));
    for (int64_t i = 0; i < a.count(); ++i) v[static_cast<size_t>(i)] = static_cast<float>(a[i]);
    return v;
}

std::shared_ptr<MLMultiArray> arrayOf(std::vector<int64_t> shape, DT type, const std::vector<float>& values) {
    auto a = MLMultiArray::make(std::move(shape), type);
    for (size_t i = 0; i < values.size(); ++i) (*a)[static_cast<int64_t>(i)] = values[i];
    return a;
}

float sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

}  // namespace

TinyNetwork linearProjection(int in, int out, unsigned seed) {
    std::mt19937 random(seed);
    auto weight = randomArray({out, in}, 1.0 / std::sqrt(in), random);
    auto bias = randomArray({out}, 0.1, random);
    TinyNetwork n;
    n.name = "linear";
    n.description = {{feat("x", DT::float32, {1, in})}, {feat("y", DT::float32, {1, out})}};
    n.torchScript = R"(
def forward(self, x: Tensor):
    return torch.matmul(x, self.weight.t()) + self.bias
)";
    n.parameters = {{"weight", weight}, {"bias", bias}};
    n.reference = [=](const MLArrayMap& inputs) {
        const auto x = elementsOf(*inputs.at("x"));
        return MLArrayMap{{"y", arrayOf({1, out}, DT::float32, affine(x.data(), in, *weight, floats(*bias), out))}};
    };
    n.sampleInputs = [=](std::mt19937& r) { return MLArrayMap{{"x", randomArray({1, in}, 1.0, r)}}; };
    return n;
}

TinyNetwork lstmStep(int vocabulary, int width, unsigned seed) {
    std::mt19937 random(seed);
    const double scale = 1.0 / std::sqrt(width);
    auto embedding = randomArray({vocabulary, width}, 1.0, random);
    std::vector<std::shared_ptr<MLMultiArray>> wih, whh, bias;
    for (int layer = 0; layer < 2; ++layer) {
        wih.push_back(randomArray({4 * width, width}, scale, random));
        whh.push_back(randomArray({4 * width, width}, scale, random));
        bias.push_back(randomArray({4 * width}, 0.1, random));
    }
    TinyNetwork n;
    n.name = "lstm";
    n.description = {{feat("targets", DT::int32, {1, 1}), feat("target_length", DT::int32, {1}),
                      feat("h_in", DT::float32, {2, 1, width}), feat("c_in", DT::float32, {2, 1, width})},
                     {feat("decoder", DT::float32, {1, width, 1}), feat("h_out", DT::float32, {2, 1, width}),
                      feat("c_out", DT::float32, {2, 1, width})}};
    n.torchScript = R"(
def cell(self, x: Tensor, h: Tensor, c: Tensor, w_ih: Tensor, w_hh: Tensor, b: Tensor) -> Tuple[Tensor, Tensor]:
    gates = torch.matmul(x, w_ih.t()) + torch.matmul(h, w_hh.t()) + b
    n = h.size(1)
    i = torch.sigmoid(gates.narrow(1, 0, n))
    f = torch.sigmoid(gates.narrow(1, n, n))
    g = torch.tanh(gates.narrow(1, 2 * n, n))
    o = torch.sigmoid(gates.narrow(1, 3 * n, n))
    c2 = f * c + i * g
    return o * torch.tanh(c2), c2

def forward(self, targets: Tensor, target_length: Tensor, h_in: Tensor, c_in: Tensor):
    x = self.embedding.index_select(0, targets.view(-1).long())
    h0, c0 = self.cell(x, h_in[0], c_in[0], self.w_ih0, self.w_hh0, self.b0)
    h1, c1 = self.cell(h0, h_in[1], c_in[1], self.w_ih1, self.w_hh1, self.b1)
    return {"decoder": h1.view(1, -1, 1), "h_out": torch.stack([h0, h1]), "c_out": torch.stack([c0, c1])}
)";
    n.parameters = {{"embedding", embedding}, {"w_ih0", wih[0]}, {"w_hh0", whh[0]}, {"b0", bias[0]},
                    {"w_ih1", wih[1]},       {"w_hh1", whh[1]}, {"b1", bias[1]}};
    n.reference = [=](const MLArrayMap& inputs) {
        const int token = static_cast<int>((*inputs.at("targets"))[0]);
        const auto h = elementsOf(*inputs.at("h_in"));
        const auto c = elementsOf(*inputs.at("c_in"));
        std::vector<float> x(floats(*embedding) + static_cast<size_t>(token) * width,
                             floats(*embedding) + static_cast<size_t>(token + 1) * width);
        std::vector<float> hOut(h.size()), cOut(c.size());
        for (int layer = 0; layer < 2; ++layer) {
            const float* hl = h.data() + static_cast<size_t>(layer) * width;
            const float* cl = c.data() + static_cast<size_t>(layer) * width;
            auto gx = affine(x.data(), width, *wih[static_cast<size_t>(layer)], floats(*bias[static_cast<size_t>(layer)]), 4 * width);
            auto gh = affine(hl, width, *whh[static_cast<size_t>(layer)], nullptr, 4 * width);
            for (int k = 0; k < width; ++k) {
                auto gate = [&](int q) { return gx[static_cast<size_t>(q * width + k)] + gh[static_cast<size_t>(q * width + k)]; };
                const float cNew = sigmoid(gate(1)) * cl[k] + sigmoid(gate(0)) * std::tanh(gate(2));
                cOut[static_cast<size_t>(layer * width + k)] = cNew;
                hOut[static_cast<size_t>(layer * width + k)] = sigmoid(gate(3)) * std::tanh(cNew);
            }
            x.assign(hOut.begin() + layer * width, hOut.begin() + (layer + 1) * width);
        }
        return MLArrayMap{{"decoder", arrayOf({1, width, 1}, DT::float32, x)},
                          {"h_out", arrayOf({2, 1, width}, DT::float32, hOut)},
                          {"c_out", arrayOf({2, 1, width}, DT::float32, cOut)}};
    };
    n.sampleInputs = [=](std::mt19937& r) {
        auto targets = MLMultiArray::make({1, 1}, DT::int32);
        (*targets)[0] = static_cast<double>(std::uniform_int_distribution<int>(0, vocabulary - 1)(r));
        auto length = MLMultiArray::make({1}, DT::int32);
        (*length)[0] = 1;
        return MLArrayMap{{"targets", targets}, {"target_length", length},
                          {"h_in", randomArray({2, 1, width}, 0.5, r)}, {"c_in", randomArray({2, 1, width}, 0.5, r)}};
    };
    return n;
}

TinyNetwork jointDecision(int encoderWidth, int decoderWidth, int hidden, int tokens, int topK, unsigned seed) {
    constexpr int durations = 5;
    std::mt19937 random(seed);
    auto enc = randomArray({hidden, encoderWidth}, 1.0 / std::sqrt(encoderWidth), random);
    auto dec = randomArray({hidden, decoderWidth}, 1.0 / std::sqrt(decoderWidth), random);
    auto bias = randomArray({hidden}, 0.1, random);
    auto out = randomArray({tokens + durations, hidden}, 1.0 / std::sqrt(hidden), random);
    auto outBias = randomArray({tokens + durations}, 0.1, random);
    TinyNetwork n;
    n.name = "joint";
    n.description = {{feat("encoder_step", DT::float32, {1, encoderWidth, 1}), feat("decoder_step", DT::float32, {1, decoderWidth, 1})},
                     {feat("token_id", DT::int32, {1, 1, 1}), feat("token_prob", DT::float32, {1, 1, 1}),
                      feat("duration", DT::int32, {1, 1, 1}), feat("top_k_ids", DT::int32, {1, 1, 1, topK}),
                      feat("top_k_logits", DT::float32, {1, 1, 1, topK})}};
    const std::string v = std::to_string(tokens), k = std::to_string(topK);
    n.torchScript = R"(
def forward(self, encoder_step: Tensor, decoder_step: Tensor):
    e = torch.matmul(encoder_step.view(1, -1), self.enc.t())
    d = torch.matmul(decoder_step.view(1, -1), self.dec.t())
    logits = torch.matmul(torch.relu(e + d + self.bias), self.out.t()) + self.out_bias
    token_logits = logits.narrow(1, 0, )" + v + R"()
    prob, token = torch.max(torch.softmax(token_logits, 1), 1)
    duration = torch.argmax(logits.narrow(1, )" + v + R"(, 5), 1)
    top_logits, top_ids = torch.topk(token_logits, )" + k + R"(, 1)
    return (token.view(1, 1, 1), prob.view(1, 1, 1), duration.view(1, 1, 1), top_ids.view(1, 1, 1, -1), top_logits.view(1, 1, 1, -1))
)";
    n.parameters = {{"enc", enc}, {"dec", dec}, {"bias", bias}, {"out", out}, {"out_bias", outBias}};
    n.reference = [=](const MLArrayMap& inputs) {
        const auto e = elementsOf(*inputs.at("encoder_step"));
        const auto d = elementsOf(*inputs.at("decoder_step"));
        auto he = affine(e.data(), encoderWidth, *enc, floats(*bias), hidden);
        const auto hd = affine(d.data(), decoderWidth, *dec, nullptr, hidden);
        for (int i = 0; i < hidden; ++i) he[static_cast<size_t>(i)] = std::max(0.0f, he[static_cast<size_t>(i)] + hd[static_cast<size_t>(i)]);
        const auto logits = affine(he.data(), hidden, *out, floats(*outBias), tokens + durations);
        std::vector<int> order(static_cast<size_t>(tokens));
        std::iota(order.begin(), order.end(), 0);
        std::partial_sort(order.begin(), order.begin() + topK, order.end(),
                          [&](int a, int b) { return logits[static_cast<size_t>(a)] > logits[static_cast<size_t>(b)]; });
        const float best = logits[static_cast<size_t>(order[0])];
        double sum = 0;
        for (int t = 0; t < tokens; ++t) sum += std::exp(static_cast<double>(logits[static_cast<size_t>(t)] - best));
        const auto durationBegin = logits.begin() + tokens;
        const int duration = static_cast<int>(std::max_element(durationBegin, durationBegin + durations) - durationBegin);
        std::vector<float> ids, topLogits;
        for (int i = 0; i < topK; ++i) {
            ids.push_back(static_cast<float>(order[static_cast<size_t>(i)]));
            topLogits.push_back(logits[static_cast<size_t>(order[static_cast<size_t>(i)])]);
        }
        return MLArrayMap{{"token_id", arrayOf({1, 1, 1}, DT::int32, {static_cast<float>(order[0])})},
                          {"token_prob", arrayOf({1, 1, 1}, DT::float32, {static_cast<float>(1.0 / sum)})},
                          {"duration", arrayOf({1, 1, 1}, DT::int32, {static_cast<float>(duration)})},
                          {"top_k_ids", arrayOf({1, 1, 1, topK}, DT::int32, ids)},
                          {"top_k_logits", arrayOf({1, 1, 1, topK}, DT::float32, topLogits)}};
    };
    n.sampleInputs = [=](std::mt19937& r) {
        return MLArrayMap{{"encoder_step", randomArray({1, encoderWidth, 1}, 1.0, r)},
                          {"decoder_step", randomArray({1, decoderWidth, 1}, 1.0, r)}};
    };
    return n;
}

}  // namespace teglo::testing
