'use strict';
// The page's drawing: the cells the studio's session hands over (six floats a vertex: x, y, z, red,
// green, blue), drawn with its clip matrix, depth-tested, on the background colour of every view:
// filled as triangles, or as outlines with lines one pixel wide.
class ClothGl {
  constructor(canvas) {
    // Opaque, no multisampling, and the picture kept after it is shown, so it can be read back.
    const gl = canvas.getContext('webgl', {
      alpha: false, antialias: false, depth: true, preserveDrawingBuffer: true,
    });
    if (!gl) throw new Error('this browser has no WebGL');
    this.gl = gl;
    const program = gl.createProgram();
    gl.attachShader(program, ClothGl.shader(gl, gl.VERTEX_SHADER, `
      attribute vec3 position;
      attribute vec3 colour;
      uniform mat4 clip;
      varying vec3 cellColour;
      void main() {
        cellColour = colour;
        gl_Position = clip * vec4(position, 1.0);
      }`));
    gl.attachShader(program, ClothGl.shader(gl, gl.FRAGMENT_SHADER, `
      precision mediump float;
      varying vec3 cellColour;
      void main() { gl_FragColor = vec4(cellColour, 1.0); }`));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
    gl.useProgram(program);
    this.clip = gl.getUniformLocation(program, 'clip');
    this.buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, this.buffer);
    const stride = 6 * 4;
    for (const [name, offset] of [['position', 0], ['colour', 3 * 4]]) {
      const location = gl.getAttribLocation(program, name);
      gl.enableVertexAttribArray(location);
      gl.vertexAttribPointer(location, 3, gl.FLOAT, false, stride, offset);
    }
    gl.enable(gl.DEPTH_TEST);
  }

  static shader(gl, type, source) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
    return shader;
  }

  // vertices: a Float32Array of count vertices; clip: 16 floats, column after column;
  // background: red, green, blue.
  draw(vertices, count, outlines, clip, background) {
    const gl = this.gl;
    gl.viewport(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight);
    gl.clearColor(background[0], background[1], background[2], 1.0);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    gl.uniformMatrix4fv(this.clip, false, clip);
    gl.bufferData(gl.ARRAY_BUFFER, vertices, gl.DYNAMIC_DRAW);
    gl.drawArrays(outlines ? gl.LINES : gl.TRIANGLES, 0, count);
  }
}
