// Evaluates an exported Traccar expression in the JEXL engine set up as the platform sets it up
// (strict, not silent, sandboxed) and compares it with the table it came from.
// Usage: java -cp JEXL_JARS TraccarEval.java TABLE.csv EXPRESSION.txt ATTRIBUTE
// Exit 0 when every probe is within 0.5 % of the tank, 1 otherwise.
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import org.apache.commons.jexl3.JexlBuilder;
import org.apache.commons.jexl3.JexlEngine;
import org.apache.commons.jexl3.JexlExpression;
import org.apache.commons.jexl3.MapContext;
import org.apache.commons.jexl3.introspection.JexlSandbox;

public class TraccarEval {
  static double[] xs, ys;

  static double expected(double x) {
    int n = xs.length;
    if (x <= xs[0]) return ys[0];
    if (x >= xs[n - 1]) return ys[n - 1];
    int i = 1;
    while (xs[i] < x) i++;
    return ys[i - 1] + (x - xs[i - 1]) * (ys[i] - ys[i - 1]) / (xs[i] - xs[i - 1]);
  }

  public static void main(String[] args) throws Exception {
    List<double[]> rows = new ArrayList<>();
    for (String line : Files.readAllLines(Paths.get(args[0]))) {
      String[] f = line.split(",");
      if (f.length != 2 || !Character.isDigit(f[0].trim().charAt(0))) continue;
      rows.add(new double[] {Double.parseDouble(f[0]), Double.parseDouble(f[1])});
    }
    rows.sort((a, b) -> Double.compare(a[0], b[0]));
    xs = new double[rows.size()];
    ys = new double[rows.size()];
    for (int i = 0; i < xs.length; i++) {
      xs[i] = rows.get(i)[0];
      ys[i] = rows.get(i)[1];
    }
    String text = new String(Files.readAllBytes(Paths.get(args[1])), "UTF-8").trim();
    String attribute = args[2];
    int failures = 0;
    if (text.length() > 4000) {
      System.out.println("FAIL: " + text.length() + " characters");
      failures++;
    }
    JexlEngine engine = new JexlBuilder().strict(true).silent(false).sandbox(new JexlSandbox(false)).create();
    JexlExpression expression = engine.createExpression(text);
    double tolerance = 0.005 * Math.abs(ys[ys.length - 1]);
    List<Double> probes = new ArrayList<>();
    probes.add(0.0);
    probes.add(xs[0] - 10);
    probes.add(xs[xs.length - 1] + 1);
    probes.add(4095.0);
    for (int i = 0; i < xs.length; i++) {
      probes.add(xs[i]);
      if (i + 1 < xs.length) probes.add((xs[i] * 2 + xs[i + 1]) / 3);
    }
    double worst = 0;
    for (double x : probes) {
      // Whole levels as Integer (as trackers report them), fractions as Double.
      Object value = x == Math.rint(x) && Math.abs(x) < 1e9 ? (Object) Integer.valueOf((int) x) : (Object) Double.valueOf(x);
      MapContext context = new MapContext();
      context.set(attribute, value);
      Object result = expression.evaluate(context);
      if (!(result instanceof Number)) {
        System.out.println("FAIL: level " + x + " gave " + result);
        failures++;
        continue;
      }
      double error = Math.abs(((Number) result).doubleValue() - expected(x));
      worst = Math.max(worst, error);
      if (error > tolerance) {
        System.out.println("FAIL: level " + x + " gave " + result + ", the table " + expected(x));
        failures++;
      }
    }
    // A position without the attribute: null, and no error.
    Object missing = expression.evaluate(new MapContext());
    if (missing != null) {
      System.out.println("FAIL: a position without " + attribute + " gave " + missing);
      failures++;
    }
    System.out.println(args[1] + ": " + xs.length + " points, " + text.length() + " characters, " + probes.size()
        + " levels, worst " + worst + " L (allowed " + tolerance + "), missing attribute -> " + missing);
    System.exit(failures == 0 ? 0 : 1);
  }
}
